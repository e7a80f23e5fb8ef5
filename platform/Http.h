#pragma once
// HTTP client over libcurl's multi interface, polled on the main thread.
//
// Contract
// - Requests start at once and progress only inside poll(), which the engine
//   calls once per frame on the main thread; nothing runs on another thread.
// - Only http and https; TLS peers and host names are verified.
// - A request ends with exactly one of: success (transport fine and status
//   2xx), an HTTP error (status outside 2xx), a network error (connect,
//   timeout, TLS, body over the size cap, body cut off).
// - download() writes into "<path>.part" and renames it over `path` only on
//   success, so a failed or cut-off download leaves an existing file untouched
//   and no .part file behind. A .part that cannot be created fails at once.
// - Redirects (when followed) are at most 5, http and https only; the status
//   and the error text are the last response's.
// - error: the status line for an HTTP error ("HTTP/1.1 404 Not Found");
//   curl's message for a network error ("Operation timed out after 300
//   milliseconds with 0 bytes received"), or "Response body larger than the
//   limit of N bytes" when the cap stopped the transfer.
// - libcurl is opened on the first request (not at start-up, so a run that
//   makes none never loads it or the TLS libraries under it); when it cannot
//   be loaded, every request ends as a network error "Cannot start a
//   transfer: cannot load libcurl: <the loader's reason>".
// - The client keeps each request alive until it ends, whether or not the
//   caller still holds it; destroying the client ends the running ones as
//   network errors.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpOptions {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;             // whole transfer, redirects included
    int64_t maxBodyBytes = 4 * 1024 * 1024;  // decoded body; 0 or less: no cap
    // Off: a redirect ends the request as an HTTP error (its 3xx status), so
    // a caller's check of the address it asked for also holds for the answer.
    bool followRedirects = true;
};

enum class HttpOutcome { Pending, Success, HttpError, NetworkError };

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Pending;
    long status = 0;          // HTTP status, 0 when none came
    std::string error;        // empty on success; "HTTP/1.1 404 Not Found" or curl's text
    std::string body;         // the body (empty for download(): it went to the file)
};

class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    bool isDone() const { return m_result.outcome != HttpOutcome::Pending; }
    const HttpResult& result() const { return m_result; }
    const std::string& url() const { return m_url; }

protected:
    std::string m_url;
    HttpResult m_result;
};

using Form = std::vector<std::pair<std::string, std::string>>;  // in order

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual std::shared_ptr<HttpRequest> get(const std::string& url, const HttpOptions& options = {}) = 0;
    virtual std::shared_ptr<HttpRequest> download(const std::string& url, const std::string& path,
                                                  const HttpOptions& options = {}) = 0;
    // Posts the form URL-encoded (UTF-8) in its order.
    virtual std::shared_ptr<HttpRequest> postForm(const std::string& url, const Form& form,
                                                  const HttpOptions& options = {}) = 0;
    // Advances every running request; finished ones are done() afterwards.
    virtual void poll() = 0;
    virtual bool hasPending() const = 0;
};

std::unique_ptr<HttpClient> makeCurlHttpClient();

// "a=1&b=x%20y": URL-encodes one ordered form.
std::string encodeForm(const Form& form);

}  // namespace platform
