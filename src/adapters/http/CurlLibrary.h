#pragma once

#include <curl/curl.h>

namespace qc {

// libcurl, loaded on the first request rather than with the program: it brings a long chain of
// libraries of its own (TLS, Kerberos, LDAP, SSH) whose loading and start-up cost time and memory at
// every launch, and most sessions never send a request. Loaded and initialised once, on any thread.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_free) free = nullptr;

    // The library, or null when it cannot be loaded (or lacks one of the calls above).
    static const CurlLibrary* get();
};

} // namespace qc
