#include "adapters/http/CurlHttp.h"

#include "adapters/http/CurlLibrary.h"

#include <algorithm>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <utility>

namespace qc {

namespace {

// Every handle is made after the library was loaded, so it is there to free them.
const CurlLibrary& curl() {
    return *CurlLibrary::get();
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl().url_cleanup(url); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct CurlText {
    void operator()(char* text) const { curl().free(text); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
using CurlString = std::unique_ptr<char, CurlText>;

// Reply headers are few and short; a server that streams them without end is cut off.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

bool hasLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool isValidHeaderName(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F && c != ':'; });
}

bool append(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl().slist_append(list.get(), line.c_str());
    if (!grown) return false; // the list is left as it was
    (void)list.release();
    list.reset(grown);
    return true;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Parses the address with curl's own parser (the one that will use it) and checks what it allows.
UrlHandle checkedUrl(const std::string& text, const CurlHttp::Options& options) {
    // curl reads "https:///host" as "https://host"; an address without its host is refused instead.
    auto separator = text.find("://");
    if (separator == std::string::npos || separator + 3 >= text.size() || text[separator + 3] == '/' ||
        text[separator + 3] == '\\')
        return nullptr;
    UrlHandle url(curl().url());
    if (!url || curl().url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    char* rawScheme = nullptr;
    char* rawHost = nullptr;
    if (curl().url_get(url.get(), CURLUPART_SCHEME, &rawScheme, 0) != CURLUE_OK) return nullptr;
    CurlString scheme(rawScheme);
    if (curl().url_get(url.get(), CURLUPART_HOST, &rawHost, 0) != CURLUE_OK) return nullptr;
    CurlString host(rawHost);
    std::string schemeText = lowered(scheme.get());
    std::string hostText = host.get();
    if (hostText.empty()) return nullptr;
    if (schemeText == "https") return url;
    if (schemeText == "http" && options.allowLoopbackHttp && hostText == "127.0.0.1") return url;
    return nullptr;
}

struct Exchange {
    std::size_t maxReplyBytes = 0;
    bool readsBody = true;
    // The body began and the caller does not read it: the transfer was stopped there on purpose.
    bool bodySkipped = false;
    HttpReply reply;
    std::size_t headerBytes = 0;
    bool tooLarge = false;
    // The body being sent: from memory, or streamed from a file up to its size when sending began.
    const std::string* body = nullptr;
    std::size_t bodyOffset = 0;
    std::FILE* file = nullptr;
    std::uint64_t fileRemaining = 0;
    bool fileFailed = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& x = *static_cast<Exchange*>(context);
    std::size_t n = size * count;
    if (!x.readsBody) {
        x.bodySkipped = true;
        return 0; // stops the transfer: the status and headers are all the caller wants
    }
    if (x.reply.body.size() + n > x.maxReplyBytes) {
        x.tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    x.reply.body.append(data, n);
    return n;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& x = *static_cast<Exchange*>(context);
    std::size_t n = size * count;
    x.headerBytes += n;
    if (x.headerBytes > kMaxHeaderBytes) {
        x.tooLarge = true;
        return 0;
    }
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after a 100 Continue, say): the headers so far belong to another reply.
        x.reply.headers.clear();
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) return n;
    auto value = line.substr(colon + 1);
    auto start = value.find_first_not_of(" \t");
    value = start == std::string::npos ? std::string() : value.substr(start);
    x.reply.headers.push_back({line.substr(0, colon), value});
    return n;
}

std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* context) {
    auto& x = *static_cast<Exchange*>(context);
    std::size_t room = size * count;
    if (x.file) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(room, x.fileRemaining));
        if (want == 0) return 0;
        std::size_t got = std::fread(buffer, 1, want, x.file);
        if (got == 0) {
            // The file shrank or failed while being sent: abort rather than send a short body.
            x.fileFailed = true;
            return CURL_READFUNC_ABORT;
        }
        x.fileRemaining -= got;
        return got;
    }
    std::size_t left = x.body->size() - x.bodyOffset;
    std::size_t n = std::min(room, left);
    std::copy_n(x.body->data() + x.bodyOffset, n, buffer);
    x.bodyOffset += n;
    return n;
}

HttpErrorKind kindOf(CURLcode code) {
    switch (code) {
    case CURLE_URL_MALFORMAT:
        return HttpErrorKind::refused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return HttpErrorKind::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpErrorKind::timedOut;
    case CURLE_FILESIZE_EXCEEDED:
        return HttpErrorKind::replyTooLarge;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return HttpErrorKind::secureConnection;
    // The address was checked before the exchange, so an unsupported protocol here is the reply's: one
    // without a status line (HTTP/0.9, or not HTTP at all).
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return HttpErrorKind::badReply;
    default:
        return HttpErrorKind::transport;
    }
}

// Time limits as curl takes them.
long milliseconds(std::chrono::milliseconds limit) {
    return std::chrono::duration_cast<std::chrono::duration<long, std::milli>>(limit).count();
}

// Asked by curl between pieces of data, and about once a second while nothing moves: a non-zero answer
// ends the transfer.
int onProgress(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

template <class T> bool set(CURL* handle, CURLoption option, T value) {
    return curl().easy_setopt(handle, option, value) == CURLE_OK;
}

} // namespace

CurlHttp::CurlHttp(Background& background, Options options) : background_(background), options_(options) {}

void CurlHttp::send(HttpRequest request, std::function<void(HttpResult)> done) {
    // The job gives `done` up to the continuation: what it holds is released on the main thread, never on
    // the worker.
    background_.run([request = std::move(request), options = options_, cancelled = cancelled_,
                     done = std::move(done)]() mutable {
        auto result = perform(request, options, cancelled.get());
        return std::function<void()>([done = std::exchange(done, nullptr),
                                      result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

void CurlHttp::cancelAll() {
    cancelled_->store(true);
}

HttpResult CurlHttp::perform(const HttpRequest& request, const Options& options,
                             const std::atomic<bool>* cancelled) {
    if (cancelled && cancelled->load()) return HttpError::of(HttpErrorKind::transport);
    if (!CurlLibrary::get()) return HttpError::of(HttpErrorKind::transport);
    const auto& method = request.method;
    if (method != "GET" && method != "POST" && method != "PUT") return HttpError::of(HttpErrorKind::refused);
    UrlHandle url = checkedUrl(request.url, options);
    if (!url) return HttpError::of(HttpErrorKind::refused);

    HeaderList headers;
    // curl would otherwise ask for 100 Continue before larger bodies and wait a second for it.
    if (!append(headers, "Expect:")) return HttpError::of(HttpErrorKind::transport);
    for (const auto& header : request.headers) {
        if (!isValidHeaderName(header.name) || hasLineBreakOrNul(header.value))
            return HttpError::of(HttpErrorKind::refused);
        if (!append(headers, header.name + ": " + header.value))
            return HttpError::of(HttpErrorKind::transport);
    }

    Exchange x;
    x.maxReplyBytes = request.maxReplyBytes;
    x.readsBody = request.readsReplyBody;
    x.body = &request.body;
    FileHandle file;
    std::uint64_t bodySize = request.body.size();
    if (request.bodyFile) {
        file.reset(std::fopen(request.bodyFile->c_str(), "rb"));
        std::error_code ec;
        auto size = std::filesystem::file_size(*request.bodyFile, ec);
        if (!file || ec) return HttpError::of(HttpErrorKind::bodyFile);
        x.file = file.get();
        x.fileRemaining = size;
        bodySize = size;
    }

    EasyHandle easy(curl().easy_init());
    if (!easy) return HttpError::of(HttpErrorKind::transport);
    CURL* h = easy.get();
    const char* protocols = options.allowLoopbackHttp ? "http,https" : "https";
    bool ok = set(h, CURLOPT_CURLU, url.get()) && set(h, CURLOPT_PROTOCOLS_STR, protocols) &&
              set(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols) && set(h, CURLOPT_FOLLOWLOCATION, 0L) &&
              set(h, CURLOPT_NOSIGNAL, 1L) && set(h, CURLOPT_SSL_VERIFYPEER, 1L) &&
              set(h, CURLOPT_SSL_VERIFYHOST, 2L) &&
              set(h, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.connectTimeout)) &&
              set(h, CURLOPT_TIMEOUT_MS, milliseconds(request.totalTimeout)) &&
              // A body that goes unread may announce any length.
              (!request.readsReplyBody ||
               set(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxReplyBytes))) &&
              // The local test server must not be reached through a proxy named in the environment.
              set(h, CURLOPT_NOPROXY, "127.0.0.1") && set(h, CURLOPT_HTTPHEADER, headers.get()) &&
              set(h, CURLOPT_WRITEFUNCTION, onBody) && set(h, CURLOPT_WRITEDATA, &x) &&
              set(h, CURLOPT_HEADERFUNCTION, onHeader) && set(h, CURLOPT_HEADERDATA, &x) &&
              set(h, CURLOPT_READFUNCTION, onRead) && set(h, CURLOPT_READDATA, &x);
    if (method == "POST") {
        ok = ok && set(h, CURLOPT_POST, 1L) &&
             set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
    } else if (method == "PUT") {
        ok = ok && set(h, CURLOPT_UPLOAD, 1L) &&
             set(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bodySize));
    } else {
        ok = ok && set(h, CURLOPT_HTTPGET, 1L);
    }
    if (cancelled) {
        ok = ok && set(h, CURLOPT_NOPROGRESS, 0L) && set(h, CURLOPT_XFERINFOFUNCTION, onProgress) &&
             set(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancelled));
    }
    if (!ok) return HttpError::of(HttpErrorKind::transport);

    CURLcode code = curl().easy_perform(h);
    if (x.tooLarge) return HttpError::of(HttpErrorKind::replyTooLarge);
    if (x.fileFailed) return HttpError::of(HttpErrorKind::bodyFile);
    const bool stoppedAtBody = x.bodySkipped && code == CURLE_WRITE_ERROR;
    if (code != CURLE_OK && !stoppedAtBody) return HttpError::of(kindOf(code));

    long status = 0;
    if (curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 100 || status > 599)
        return HttpError::of(HttpErrorKind::badReply);
    x.reply.status = static_cast<int>(status);
    return std::move(x.reply);
}

} // namespace qc
