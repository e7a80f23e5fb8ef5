/*
 * Runs HTTP requests through the browser's fetch(), whose answers come asynchronously, behind a
 * C++ interface that is polled. Starting a request makes an entry in a page-side table and a C++
 * object in the client, both under the same number. The page's callbacks fill the entry; the
 * client's poll() then moves the outcome into the object and drops both records. A started request
 * therefore gets its result only in poll() or when the client is destroyed.
 */
#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/Files.h"
#include "platform/web/Web.h"

// The page side of a request: fetch() with an AbortController for the two
// timeouts and a reader that stops at the body cap. The outcome waits in
// `requests` until the C++ side takes it (dom_http_take) in poll().
// clang-format off
EM_JS(int, dom_http_start, (const char* method, const char* url, const char* body, int connectMs, int totalMs,
                            double maxBytes, int follow), {
    const state = Module.domHttp || (Module.domHttp = { next: 1, requests: {} });
    const id = state.next++;
    const target = UTF8ToString(url);  // the C string is gone once this returns
    const request = { done: false, outcome: 0, status: 0, error: "", body: new Uint8Array(0) };
    state.requests[id] = request;
    const controller = new AbortController();
    let why = "";
    const finish = (outcome, status, error, bytes) => {
        if (request.done) return;
        clearTimeout(connectTimer);
        clearTimeout(totalTimer);
        request.done = true;
        request.outcome = outcome;
        request.status = status;
        request.error = error;
        if (bytes) request.body = bytes;
    };
    const stop = (text) => { why = text; controller.abort(); finish(3, request.status, text, null); };
    const connectTimer = setTimeout(() => stop("Connection timed out after " + connectMs + " milliseconds"), connectMs);
    const totalTimer = setTimeout(() => stop("Operation timed out after " + totalMs + " milliseconds"), totalMs);
    const init = { method: UTF8ToString(method), signal: controller.signal, redirect: follow ? "follow" : "manual",
                   credentials: "omit", cache: "no-store" };
    if (body) {
        // body is a pointer here, 0 for GET; an empty form still passes a non-null one and comes
        // through.
        init.body = UTF8ToString(body);
        init.headers = { "Content-Type": "application/x-www-form-urlencoded" };
    }
    fetch(target, init).then(async (response) => {
        clearTimeout(connectTimer);
        if (response.type === "opaqueredirect") { finish(2, 0, "Redirect not followed", null); return; }
        request.status = response.status;
        const chunks = [];
        let size = 0;
        if (response.body) {
            const reader = response.body.getReader();
            for (;;) {
                const { done, value } = await reader.read();
                if (done) break;
                size += value.length;
                // The new chunk is counted before it is kept: with maxBytes 10, chunks of 6 and 4
                // bytes pass at exactly 10, and one more byte ends the request without a body. 0
                // means no limit.
                if (maxBytes > 0 && size > maxBytes) {
                    reader.cancel();
                    stop("Response body larger than the limit of " + maxBytes + " bytes");
                    return;
                }
                chunks.push(value);
            }
        }
        const bytes = new Uint8Array(size);
        let at = 0;
        for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
        if (response.ok) finish(1, response.status, "", bytes);
        else finish(2, response.status, ("HTTP/1.1 " + response.status + " " + response.statusText).trim(), bytes);
    }).catch(() => finish(3, request.status,
                          why || ("Failed to fetch " + target + " (no answer, or one the browser refused: CORS)"),
                          null));
    return id;
});
// 0 while running; else the outcome (1 success, 2 HTTP error, 3 network
// error), with the status, a malloc'd error text and a malloc'd body.
EM_JS(int, dom_http_take, (int id, int* status, char** error, char** body, int* bodySize), {
    const state = Module.domHttp;
    const request = state && state.requests[id];
    if (!request) return 3;
    if (!request.done) return 0;
    delete state.requests[id];
    HEAP32[status >> 2] = request.status;
    const errorSize = lengthBytesUTF8(request.error) + 1;
    const errorPtr = _malloc(errorSize);
    stringToUTF8(request.error, errorPtr, errorSize);
    HEAP32[error >> 2] = errorPtr;
    const bodyPtr = _malloc(request.body.length + 1);
    HEAPU8.set(request.body, bodyPtr);
    HEAP32[body >> 2] = bodyPtr;
    HEAP32[bodySize >> 2] = request.body.length;
    return request.outcome;
});
// Removes the table entry only. The fetch callbacks hold the request object themselves, so a late
// answer fills an object that dom_http_take can no longer find.
EM_JS(void, dom_http_forget, (int id), {
    if (Module.domHttp) delete Module.domHttp.requests[id];
});
// clang-format on

namespace platform {

namespace {

class FetchRequest : public HttpRequest {
public:
    FetchRequest(std::string url, int id, std::string downloadPath)
        : m_id(id), m_downloadPath(std::move(downloadPath)) {
        m_url = std::move(url);
    }

    void fail(std::string error) {
        m_result.outcome = HttpOutcome::NetworkError;
        m_result.error = std::move(error);
    }

    // True once the request has its outcome.
    bool poll() {
        int status = 0, size = 0;
        char* error = nullptr;
        char* body = nullptr;
        // Taking a finished outcome deletes the page entry, so poll() must not run again after
        // returning true: the next take would find nothing, report 3 and turn the result into a
        // NetworkError.
        const int outcome = dom_http_take(m_id, &status, &error, &body, &size);
        if (outcome == 0) return false;
        m_result.status = status;
        m_result.error = error ? error : "";
        // The explicit size keeps bodies that contain zero bytes whole. The strings are copies, so
        // the malloc'd buffers, owned by this side, are freed next.
        std::string bytes = body ? std::string(body, static_cast<size_t>(size)) : std::string();
        std::free(error);
        std::free(body);
        m_result.outcome = outcome == 1 ? HttpOutcome::Success : outcome == 2 ? HttpOutcome::HttpError : HttpOutcome::NetworkError;
        // With a path the body never enters m_result: success writes the file, and the body of an
        // HTTP error is dropped with the file untouched.
        if (m_downloadPath.empty()) {
            m_result.body = std::move(bytes);
        } else if (m_result.outcome == HttpOutcome::Success) {
            // As on desktop: the file is replaced only by a whole body.
            if (!writeFileAtomic(m_downloadPath, bytes)) {
                m_result.outcome = HttpOutcome::NetworkError;
                m_result.error = "Failed writing received data to " + m_downloadPath;
            }
        }
        return true;
    }

    int id() const { return m_id; }

private:
    int m_id;
    std::string m_downloadPath;
};

std::string scheme(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos) return {};
    std::string s = url.substr(0, colon);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class FetchHttpClient : public HttpClient {
public:
    ~FetchHttpClient() override {
        // Callers may still hold these requests, and no poll() will reach them again, so each gets
        // its final outcome here.
        for (auto& [id, request] : m_active) {
            dom_http_forget(id);
            request->fail("The request was ended before it finished");
        }
    }

    std::shared_ptr<HttpRequest> get(const std::string& url, const HttpOptions& options) override {
        return start("GET", url, nullptr, {}, options);
    }

    std::shared_ptr<HttpRequest> download(const std::string& url, const std::string& path,
                                          const HttpOptions& options) override {
        return start("GET", url, nullptr, path, options);
    }

    std::shared_ptr<HttpRequest> postForm(const std::string& url, const Form& form, const HttpOptions& options) override {
        // This text must live until start() returns; by then dom_http_start has copied it into a
        // JavaScript string.
        const std::string body = encodeForm(form);
        return start("POST", url, body.c_str(), {}, options);
    }

    void poll() override {
        for (auto it = m_active.begin(); it != m_active.end();) {
            if (it->second->poll())
                it = m_active.erase(it);
            else
                ++it;
        }
    }

    bool hasPending() const override { return !m_active.empty(); }

private:
    std::shared_ptr<HttpRequest> start(const char* method, const std::string& url, const char* body,
                                       const std::string& downloadPath, const HttpOptions& options) {
        const std::string s = scheme(url);
        if (s != "http" && s != "https") {
            // The page numbers its requests from 1, so 0 matches none. This request never enters
            // m_active: it is final when returned and hasPending() does not count it.
            auto refused = std::make_shared<FetchRequest>(url, 0, downloadPath);
            refused->fail("Protocol \"" + s + "\" not supported");
            return refused;
        }
        // A limit of 0 or less becomes 1 ms, not unlimited. The top is 24 hours, 86,400,000 ms,
        // which fits an int and the 32-bit delay of setTimeout; a delay beyond 32 bits would fire
        // at once.
        const auto clampMs = [](long ms) { return static_cast<int>(std::clamp<long>(ms, 1, 24L * 3600 * 1000)); };
        const int id = dom_http_start(method, url.c_str(), body, clampMs(options.connectTimeoutMs),
                                      clampMs(options.totalTimeoutMs), static_cast<double>(options.maxBodyBytes),
                                      options.followRedirects ? 1 : 0);
        auto request = std::make_shared<FetchRequest>(url, id, downloadPath);
        m_active.emplace(id, request);
        return request;
    }

    // Shares ownership with the caller, so a running request completes even if the caller lets go
    // of its pointer.
    std::map<int, std::shared_ptr<FetchRequest>> m_active;
};

}  // namespace

std::unique_ptr<HttpClient> makeFetchHttpClient() { return std::make_unique<FetchHttpClient>(); }

// RFC 3986 unreserved characters stay, every other byte is %XX (upper case).
std::string encodeForm(const Form& form) {
    auto escape = [](const std::string& text) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        // Unsigned, so bytes from 0x80 up stay valid for isalnum and as an index: "é" is C3 A9 in
        // UTF-8 and becomes "%C3%A9". A space becomes "%20", not "+".
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 0xf];
            }
        }
        return out;
    };
    std::string out;
    for (const auto& [key, value] : form) {
        // Each pair adds at least its "=", so out is non-empty from the second pair on, even after
        // an empty key and value.
        if (!out.empty()) out += '&';
        out += escape(key) + '=' + escape(value);
    }
    return out;
}

}  // namespace platform
