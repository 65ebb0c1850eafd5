/*
 * Opens libcurl with dlopen and fills one table of function pointers for the rest of the program.
 * The first call of CurlLibrary::get() runs load(), and later calls hand back the same pointer,
 * null included.
 */
#include "adapters/http/CurlLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace qc {

namespace {

// False when the symbol is missing, so that a chain of these calls joined by && stops at the first
// gap.
template <class F> bool resolve(void* library, const char* name, F& function) {
    // dlsym hands out a data pointer; POSIX guarantees it converts to the function's own type.
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

CurlLibrary* load() {
    // RTLD_NOW binds every symbol here, so an unusable library fails at this point and not in the
    // middle of a request.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static CurlLibrary curl;
    const bool complete =
        resolve(library, "curl_global_init", curl.global_init) &&
        resolve(library, "curl_easy_init", curl.easy_init) &&
        resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
        resolve(library, "curl_easy_perform", curl.easy_perform) &&
        resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
        resolve(library, "curl_easy_cleanup", curl.easy_cleanup) && resolve(library, "curl_url", curl.url) &&
        resolve(library, "curl_url_set", curl.url_set) && resolve(library, "curl_url_get", curl.url_get) &&
        resolve(library, "curl_url_cleanup", curl.url_cleanup) &&
        resolve(library, "curl_slist_append", curl.slist_append) &&
        resolve(library, "curl_slist_free_all", curl.slist_free_all) &&
        resolve(library, "curl_free", curl.free);
    // The library stays loaded for the life of the process either way.
    if (!complete || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &curl;
}

} // namespace

const CurlLibrary* CurlLibrary::get() {
    static std::once_flag once;
    static CurlLibrary* loaded = nullptr;
    // Threads that arrive during the load wait for it; a failed load is remembered, not retried.
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

} // namespace qc
