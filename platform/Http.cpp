/*
 * Runs HTTP transfers on curl's multi interface, with libcurl opened at run time through a table
 * of function pointers. The client makes a request object, and start() configures a curl handle
 * for it and enters both in the active map. Each poll() lets curl move data, which reaches the
 * request through static callbacks, then passes finished transfers to complete() to settle the
 * outcome. A request that can't start is returned already failed, so callers get an object either
 * way. Curl holds raw pointers into the request, and the map entry keeps it alive while the
 * transfer runs.
 */
#include "platform/Http.h"

#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <type_traits>

namespace platform {

namespace {

// libcurl and the TLS, Kerberos, LDAP and SSH libraries under it are opened
// on the first request, not when the program starts: most runs make none,
// and loading them is most of a process's start-up. The table is typed from
// curl's own declarations, so a call through it is checked like a direct one.
struct CurlApi {
    // A function added here also needs a bind() line in curl(); without one its slot stays null
    // and the first call through it crashes.
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_escape) easy_escape;
    decltype(&::curl_free) free;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
};

struct LoadedCurl {
    CurlApi api{};
    std::string error;  // empty once loaded
};

// Loads libcurl once per process (thread-safe) and initializes it; null,
// with the loader's reason, when it cannot be loaded.
const CurlApi* curl(std::string* error = nullptr) {
    // The static's initializer runs once, and concurrent first callers wait for it. A failure is
    // kept as well: later calls return the same error without trying to load again.
    static const LoadedCurl loaded = [] {
        LoadedCurl out;
        // RTLD_NOW resolves function symbols at load time, so an unresolved one is reported here
        // rather than in the middle of a transfer. RTLD_LOCAL keeps the library's symbols from
        // serving later loaded libraries.
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            out.error = "cannot load libcurl: " + std::string(why ? why : "libcurl.so.4");
            return out;
        }
        bool complete = true;
        // Fills one slot by name, casting to the slot's own type. `complete` turns false at the
        // first missing name, so the error names that one and not the last.
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
            if (!slot && complete) {
                complete = false;
                out.error = std::string("cannot load libcurl: no ") + name;
            }
        };
        CurlApi& a = out.api;
        bind(a.global_init, "curl_global_init");
        bind(a.easy_init, "curl_easy_init");
        bind(a.easy_cleanup, "curl_easy_cleanup");
        bind(a.easy_setopt, "curl_easy_setopt");
        bind(a.easy_getinfo, "curl_easy_getinfo");
        bind(a.easy_strerror, "curl_easy_strerror");
        bind(a.easy_escape, "curl_easy_escape");
        bind(a.free, "curl_free");
        bind(a.multi_init, "curl_multi_init");
        bind(a.multi_cleanup, "curl_multi_cleanup");
        bind(a.multi_add_handle, "curl_multi_add_handle");
        bind(a.multi_remove_handle, "curl_multi_remove_handle");
        bind(a.multi_perform, "curl_multi_perform");
        bind(a.multi_info_read, "curl_multi_info_read");
        // Runs after the binding because it is itself called through the table, and is skipped if
        // a symbol is missing. Curl needs this global setup before its other functions are used.
        if (complete && a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            complete = false;
            out.error = "cannot load libcurl: curl_global_init failed";
        }
        if (!complete) out.api = CurlApi{};  // the library stays open: unloading it is not worth the risk
        return out;
    }();
    if (error) *error = loaded.error;
    return loaded.error.empty() ? &loaded.api : nullptr;
}

// State of one transfer, written by curl's callbacks and settled once by complete() or fail(). It
// must not move while its handle is active, since curl keeps the addresses of the object and of
// its error buffer.
class CurlRequest : public HttpRequest {
public:
    CurlRequest(std::string url, const HttpOptions& options) : m_options(options) { m_url = std::move(url); }

    ~CurlRequest() override { closeFile(); }

    // Download target; the body goes to "<path>.part" until the end.
    bool openPart(const std::string& path) {
        m_path = path;
        m_partPath = path + ".part";
        // "w" empties a .part left from an earlier run; "e" closes the file on exec, so a spawned
        // program doesn't inherit it.
        m_part = std::fopen(m_partPath.c_str(), "wbe");
        return m_part != nullptr;
    }

    // Ends the request as a network error and drops partial data, in memory or on disk. The status
    // is left as it is: a transfer cut off after a 200 header still shows 200 beside the error.
    void fail(std::string error) {
        m_result.outcome = HttpOutcome::NetworkError;
        m_result.error = std::move(error);
        m_result.body.clear();
        discardPart();
    }

    // Curl hands over the body in chunks. The cap is tested before a chunk is stored: with a cap
    // of 100 and 90 bytes received, 10 more are accepted, but a chunk of 20 is refused whole.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlRequest*>(user);
        const size_t bytes = size * count;
        const int64_t cap = self->m_options.maxBodyBytes;
        if (cap > 0 && self->m_received + static_cast<int64_t>(bytes) > cap) {
            self->m_overCap = true;
            return 0;  // anything but `bytes` aborts the transfer
        }
        self->m_received += static_cast<int64_t>(bytes);
        if (self->m_part) {
            if (std::fwrite(data, 1, bytes, self->m_part) != bytes) {
                // Curl reports just a general write error for an aborted callback; this flag and
                // m_overCap let complete() name the real cause.
                self->m_fileError = true;
                return 0;
            }
        } else {
            self->m_result.body.append(data, bytes);
        }
        return bytes;
    }

    // Curl calls this once per header line. The line end and trailing blanks are trimmed, so
    // "HTTP/1.1 404 Not Found\r\n" can serve directly as the error text. Returning the full size
    // lets the transfer go on.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlRequest*>(user);
        const size_t bytes = size * count;
        std::string line(data, bytes);
        // Every response of a redirect chain starts with its status line;
        // the last one is the answer.
        if (line.rfind("HTTP/", 0) == 0) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
                line.pop_back();
            self->m_statusLine = std::move(line);
        }
        return bytes;
    }

    // Settles the outcome in order: transport errors first, then the status, then the file. It
    // must run before the handle is freed, because the status is read from it.
    void complete(CURL* easy, CURLcode code) {
        long status = 0;
        curl()->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        m_result.status = status;
        if (code != CURLE_OK) {
            // Two ways lead to the cap: onBody() stopped the transfer, or curl itself refused it
            // for its size. Both give the same message.
            if (m_overCap || code == CURLE_FILESIZE_EXCEEDED) {
                fail("Response body larger than the limit of " + std::to_string(m_options.maxBodyBytes) + " bytes");
            } else if (m_fileError) {
                fail("Cannot write " + m_partPath);
            } else {
                fail(m_errorBuffer[0] ? std::string(m_errorBuffer) : std::string(curl()->easy_strerror(code)));
            }
            return;
        }
        // Curl counts a 404 as a completed transfer, so the status is checked separately. The body
        // of a failed get() or postForm() stays in the result, while a download's .part is
        // removed.
        if (status < 200 || status > 299) {
            m_result.outcome = HttpOutcome::HttpError;
            m_result.error = m_statusLine.empty() ? "HTTP status " + std::to_string(status) : m_statusLine;
            discardPart();
            return;
        }
        if (m_part) {
            // Flushing brings out write errors still hidden in the stdio buffer, such as a full
            // disk, before the rename could replace a good file with a short one.
            const bool flushed = std::fflush(m_part) == 0;
            closeFile();
            if (!flushed || std::rename(m_partPath.c_str(), m_path.c_str()) != 0) {
                fail("Cannot move " + m_partPath + " to " + m_path);
                return;
            }
        }
        m_result.outcome = HttpOutcome::Success;
        m_result.error.clear();
    }

    const HttpOptions m_options;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};

private:
    void closeFile() {
        if (m_part) std::fclose(m_part);
        m_part = nullptr;
    }
    // Does nothing for requests without a file target. The file is closed first, and closeFile()
    // may be called again because it resets the pointer.
    void discardPart() {
        if (m_partPath.empty()) return;
        closeFile();
        std::remove(m_partPath.c_str());
    }

    std::string m_path;
    std::string m_partPath;
    FILE* m_part = nullptr;
    // Counted apart from the body string because a download's bytes go to the file and leave that
    // string empty.
    int64_t m_received = 0;
    bool m_overCap = false;
    bool m_fileError = false;
    std::string m_statusLine;
};

class CurlHttpClient : public HttpClient {
public:
    // Nothing of libcurl is touched until the first request.
    CurlHttpClient() = default;

    ~CurlHttpClient() override {
        // Without a multi handle no transfer was ever started, and returning here avoids loading
        // libcurl just to shut down. With one, curl() has already succeeded, so its result can be
        // dereferenced.
        if (!m_multi) return;
        const CurlApi& api = *curl();
        for (auto& [easy, request] : m_active) {
            // Each handle leaves the multi handle before it is freed, and the multi handle goes
            // last. Callers still holding a request then see it done instead of pending forever.
            api.multi_remove_handle(m_multi, easy);
            api.easy_cleanup(easy);
            request->fail("Cancelled: the HTTP client shut down");
        }
        api.multi_cleanup(m_multi);
    }

    std::shared_ptr<HttpRequest> get(const std::string& url, const HttpOptions& options) override {
        auto request = std::make_shared<CurlRequest>(url, options);
        return start(request, nullptr);
    }

    std::shared_ptr<HttpRequest> download(const std::string& url, const std::string& path,
                                          const HttpOptions& options) override {
        auto request = std::make_shared<CurlRequest>(url, options);
        // The file is opened before curl is involved, so an unwritable path ends the request
        // without any network traffic.
        if (!request->openPart(path)) {
            request->fail("Cannot write " + path + ".part");
            return request;
        }
        return start(request, nullptr);
    }

    std::shared_ptr<HttpRequest> postForm(const std::string& url, const Form& form,
                                          const HttpOptions& options) override {
        auto request = std::make_shared<CurlRequest>(url, options);
        const std::string body = encodeForm(form);
        // The address of a local string is enough, because start() has curl copy the body before
        // it returns.
        return start(request, &body);
    }

    void poll() override {
        if (m_active.empty()) return;
        const CurlApi& api = *curl();  // a request is active: libcurl is loaded
        int running = 0;
        // Does the work that is possible now and returns without waiting; the body and header
        // callbacks run inside this call.
        api.multi_perform(m_multi, &running);
        int left = 0;
        // Several transfers can finish in one poll; each call yields one message, and null once
        // the queue is empty.
        while (CURLMsg* message = api.multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message is gone once its handle leaves the multi handle.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            auto it = m_active.find(easy);
            api.multi_remove_handle(m_multi, easy);
            if (it != m_active.end()) {
                it->second->complete(easy, code);
                // May destroy the request if the caller no longer holds it, so nothing may use
                // `it` or the request after this.
                m_active.erase(it);
            }
            api.easy_cleanup(easy);
        }
    }

    bool hasPending() const override { return !m_active.empty(); }

private:
    // Returns the request in either case, pending or already failed, never null. Each early return
    // must free a handle that was created, since the destructor cleans up just those in the active
    // map.
    std::shared_ptr<HttpRequest> start(const std::shared_ptr<CurlRequest>& request, const std::string* postBody) {
        std::string error;
        const CurlApi* loaded = curl(&error);
        if (!loaded) {
            request->fail("Cannot start a transfer: " + error);
            return request;
        }
        const CurlApi& api = *loaded;
        // Made once and kept for later requests, which lets curl reuse open connections between
        // them.
        if (!m_multi) m_multi = api.multi_init();
        CURL* easy = api.easy_init();
        if (!easy || !m_multi) {
            if (easy) api.easy_cleanup(easy);
            request->fail("Cannot start a transfer");
            return request;
        }
        const HttpOptions& options = request->m_options;
        api.easy_setopt(easy, CURLOPT_URL, request->url().c_str());
        api.easy_setopt(easy, CURLOPT_PRIVATE, request.get());
        api.easy_setopt(easy, CURLOPT_ERRORBUFFER, request->m_errorBuffer);
        // Keeps curl from using signals for timeouts, which would affect the whole process.
        api.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        api.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        api.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        api.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
        api.easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        api.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        api.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        api.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        api.easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
        // Lets curl refuse a body whose announced length is over the cap before receiving it. A
        // response that announces no length is still caught by the count in onBody().
        if (options.maxBodyBytes > 0)
            api.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
        api.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        api.easy_setopt(easy, CURLOPT_USERAGENT, "dominoes/" DOM_APP_VERSION);
        api.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlRequest::onBody);
        api.easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
        api.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlRequest::onHeader);
        api.easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
        if (postBody) {
            // The size must be set before COPYPOSTFIELDS, which uses it to decide how many bytes
            // to copy.
            api.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
            api.easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, postBody->c_str());
        }
        if (api.multi_add_handle(m_multi, easy) != CURLM_OK) {
            api.easy_cleanup(easy);
            request->fail("Cannot start a transfer");
            return request;
        }
        // Entered after curl has accepted the handle, so each entry belongs to a running transfer
        // and hasPending() can rely on the map alone.
        m_active.emplace(easy, request);
        return request;
    }

    CURLM* m_multi = nullptr;
    std::map<CURL*, std::shared_ptr<CurlRequest>> m_active;  // keeps a request alive until it ends
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient() { return std::make_unique<CurlHttpClient>(); }

// Keys and values are escaped separately, so the '=' and '&' added here stay the sole separators:
// key "q" with value "a&b" gives "q=a%26b". Calling this loads libcurl if that hasn't happened
// yet.
std::string encodeForm(const Form& form) {
    const CurlApi* api = curl();
    if (!api) return "";  // no libcurl, so no request to post it with either
    auto escape = [api](const std::string& text) {
        // The handle argument of curl_easy_escape is unused by this libcurl.
        char* escaped = api->easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
        std::string out = escaped ? escaped : "";
        // The string was allocated by curl and must go back through curl's own free, after it has
        // been copied.
        api->free(escaped);
        return out;
    };
    std::string out;
    for (const auto& [key, value] : form) {
        if (!out.empty()) out += '&';
        out += escape(key);
        out += '=';
        out += escape(value);
    }
    return out;
}

}  // namespace platform
