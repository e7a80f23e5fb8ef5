/*
 * Runs the curl-based HTTP client against servers on the loopback interface and checks outcome,
 * status, error text, body and files. Requests are started on the client and move forward when
 * finish() polls it, while the servers work on threads of their own. Ordinary replies come from
 * LoopbackServer; RawListener gives a port that is refused or silent, and OneShotServer sends a
 * reply that breaks off. Downloads are judged by the target file and by whether a ".part" file
 * next to it is left over.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Http.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;

const std::string kHello = "hello world";

// Loopback server of the tests, on a free port.
class LoopbackServer {
public:
    // The routes are registered before the listening thread starts, so no request can meet a
    // half-configured server.
    LoopbackServer() {
        m_server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content(kHello, "text/plain"); });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        m_server.Get("/boom", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server says no", "text/plain");
        });
        m_server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        // Sends its length ahead in Content-Length, so a client can know the size before the body
        // arrives.
        m_server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(64 * 1024, 'x'), "text/plain");
        });
        // The same 65536 bytes without an announced length. offset counts what was already sent:
        // at 61440 the sixteenth chunk of 4096 reaches 65536 and ends the body.
        m_server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                const std::string chunk(4096, 'y');
                sink.write(chunk.data(), chunk.size());
                if (offset + chunk.size() >= 64 * 1024) sink.done();
                return true;
            });
        });
        m_server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Content type, a line break, then the body as received, so one comparison covers
            // both.
            res.set_content(req.get_header_value("Content-Type") + "\n" + req.body, "text/plain");
        });
        // Bound on the calling thread, so the port is known and url() works as soon as the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() is a no-op until the server runs, so a test that ends at
        // once would leave the listening thread waiting forever.
        for (int i = 0; i < 5000 && m_port > 0 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes the listening call return; joining without it would block, and destroying a
    // thread that is still joinable would end the whole program.
    ~LoopbackServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A listening socket bound to a free loopback port.
struct RawListener {
    int fd = -1;
    int port = 0;
    RawListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which asks the kernel to pick a free one; getsockname then reads back
        // which it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        ::listen(fd, 8);
    }
    ~RawListener() { close(); }
    // Resetting fd makes a second call harmless, as when the destructor runs after an explicit
    // close.
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

// Answers one connection with `reply` byte for byte, then hangs up.
class OneShotServer {
public:
    // The thread uses the listener and the reply, so it starts in the body, once all members are
    // built.
    explicit OneShotServer(std::string reply) : m_reply(std::move(reply)) {
        m_thread = std::thread([this] {
            const int client = ::accept(m_listener.fd, nullptr, nullptr);
            // Reached when the destructor shuts the listener down before a client has come.
            if (client < 0) return;
            std::string request;
            char buffer[1024];
            // Reads up to the blank line that ends the request headers. Closing a socket with
            // unread input can reset the connection, and the client might then lose the reply.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            ::send(client, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            ::close(client);
        });
    }
    ~OneShotServer() {
        ::shutdown(m_listener.fd, SHUT_RDWR);  // ends an accept() that never got a client
        m_thread.join();
    }
    std::string url(const std::string& path) const { return m_listener.url(path); }

private:
    RawListener m_listener;
    std::string m_reply;
    std::thread m_thread;
};

// Drives one request to its end on the calling thread. The ten-second deadline turns a hang into a
// test failure, and since the checks do not abort, the caller still gets a result and can go on to
// clean up. It expects no other request to be pending on the client.
HttpResult finish(HttpClient& client, const std::shared_ptr<HttpRequest>& request) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
        client.poll();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(request->isDone()) << request->url() << " never finished";
    EXPECT_FALSE(client.hasPending());
    return request->result();
}

// A missing file reads as an empty string, so a comparison with known content also shows that the
// file exists.
std::string readTarget(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// ------------------------------------------------------------ GET

struct GetCase {
    const char* name;
    const char* path;
    HttpOutcome outcome;
    long status;
    const char* error;  // exact text
    const char* body;
};

// CTest lists the case by its name, not by a dump of its bytes.
void PrintTo(const GetCase& c, std::ostream* os) { *os << c.name; }

class HttpGet : public ::testing::TestWithParam<GetCase> {};

// The client is declared after the server and is therefore destroyed first, while the server is
// still running.
TEST_P(HttpGet, EndsWithTheExpectedOutcome) {
    const GetCase& c = GetParam();
    LoopbackServer server;
    auto client = makeCurlHttpClient();
    const HttpResult result = finish(*client, client->get(server.url(c.path)));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.body, c.body);
}

// A followed redirect shows the final 200, not the status of the redirect itself. For error
// statuses the error text is the status line, and the body the server sent is kept.
INSTANTIATE_TEST_SUITE_P(
    Http, HttpGet,
    ::testing::Values(GetCase{"Success", "/hello", HttpOutcome::Success, 200, "", "hello world"},
                      GetCase{"RedirectFollowed", "/moved", HttpOutcome::Success, 200, "", "hello world"},
                      GetCase{"NotFound", "/missing", HttpOutcome::HttpError, 404, "HTTP/1.1 404 Not Found", ""},
                      GetCase{"ServerError", "/boom", HttpOutcome::HttpError, 500,
                              "HTTP/1.1 500 Internal Server Error", "server says no"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Http, RefusedConnectionIsANetworkError) {
    std::string url;
    {
        // The block closes the listener at its end, which leaves a port that was free a moment ago
        // and has nobody listening on it.
        RawListener closedSoon;
        url = closedSoon.url("/hello");
    }
    auto client = makeCurlHttpClient();
    const HttpResult result = finish(*client, client->get(url));
    EXPECT_EQ(result.outcome, HttpOutcome::NetworkError);
    EXPECT_EQ(result.status, 0);
    // Leaves out the first letter so that both "Connect" and "connect" match.
    EXPECT_NE(result.error.find("onnect"), std::string::npos) << result.error;
}

TEST(Http, AServerThatNeverAnswersTimesOut) {
    RawListener silent;  // the kernel accepts the connection; nobody ever answers
    auto client = makeCurlHttpClient();
    HttpOptions options;
    options.totalTimeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    const HttpResult result = finish(*client, client->get(silent.url("/hello"), options));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.outcome, HttpOutcome::NetworkError);
    EXPECT_NE(result.error.find("timed out"), std::string::npos) << result.error;
    // Ten milliseconds below the limit leave room for timer rounding. The upper bound is far below
    // the ten seconds of finish(), so it is the request's own timeout that ended the wait.
    EXPECT_GE(elapsed, 290ms);
    EXPECT_LT(elapsed, 2s);
}

TEST(Http, OnlyHttpAndHttpsAreSpoken) {
    TempFolder folder;
    // The file exists and has content, so the empty body below comes from refusing the scheme and
    // not from a missing file.
    std::ofstream(folder.file("secret.txt")) << "local file";
    auto client = makeCurlHttpClient();
    for (const std::string& url : {"file://" + folder.file("secret.txt"), std::string("ftp://127.0.0.1/x")}) {
        const HttpResult result = finish(*client, client->get(url));
        EXPECT_EQ(result.outcome, HttpOutcome::NetworkError) << url;
        EXPECT_EQ(result.body, "") << url;
    }
}

// A TLS server whose certificate is self-signed: the client must refuse it.
TEST(Http, AnUntrustedCertificateIsRefused) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago to an hour ahead, and issued for the address the client connects to,
    // so neither the dates nor the name give a reason to refuse it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, and the certificate is signed with its own key, so no
    // known authority vouches for it.
    X509_set_issuer_name(cert, name);
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);

    httplib::SSLServer server(cert, key);
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content(kHello, "text/plain"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    // Waits until the server runs, because a stop() before that would have no effect and the join
    // below would hang.
    for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(1ms);

    auto client = makeCurlHttpClient();
    const HttpResult result = finish(*client, client->get("https://127.0.0.1:" + std::to_string(port) + "/hello"));
    // The server is stopped, the thread joined and the key material freed before any result is
    // checked. Nothing between the thread's start and the join returns early, which would destroy
    // a joinable thread.
    server.stop();
    thread.join();
    X509_free(cert);
    EVP_PKEY_free(key);

    EXPECT_EQ(result.outcome, HttpOutcome::NetworkError);
    EXPECT_EQ(result.body, "");
    // Shows that the certificate was the cause, since a refused connection would also be a
    // NetworkError.
    EXPECT_NE(result.error.find("certificate"), std::string::npos) << result.error;
}

class OversizedBody : public ::testing::TestWithParam<const char*> {};

// Runs once with the size announced in advance and once with chunks, where the excess shows only
// as data comes in. Both must drop the part already received and name the limit in the error.
TEST_P(OversizedBody, IsCutAtTheCapAsANetworkError) {
    LoopbackServer server;
    auto client = makeCurlHttpClient();
    HttpOptions options;
    options.maxBodyBytes = 1000;
    const HttpResult result = finish(*client, client->get(server.url(GetParam()), options));
    EXPECT_EQ(result.outcome, HttpOutcome::NetworkError);
    EXPECT_EQ(result.body, "");
    EXPECT_NE(result.error.find("1000 bytes"), std::string::npos) << result.error;

    // The body is exactly 65536 bytes, so the cap is inclusive. The same client is used again,
    // which also shows that an aborted transfer does not spoil the next one.
    options.maxBodyBytes = 64 * 1024;
    EXPECT_EQ(finish(*client, client->get(server.url(GetParam()), options)).outcome, HttpOutcome::Success)
        << "a body exactly at the cap is fine";
}

// Test names cannot contain slashes or dashes, so the paths are given words instead.
INSTANTIATE_TEST_SUITE_P(Http, OversizedBody, ::testing::Values("/big", "/big-chunked"),
                         [](const auto& info) { return std::string(info.param).substr(1) == "big" ? std::string("Announced") : std::string("Chunked"); });

// ------------------------------------------------------------ POST

TEST(Http, PostFormIsUrlEncodedUtf8InItsOrder) {
    LoopbackServer server;
    auto client = makeCurlHttpClient();
    // The keys are not in alphabetical order, so a form that sorted its fields would fail.
    const Form form = {{"zeta", "J\xC3\xBCrgen & Co"}, {"a", "x=y+z"}, {"empty", ""}, {"m\xC3\xA4rz", "1/2?"}};
    const HttpResult result = finish(*client, client->postForm(server.url("/echo"), form));
    ASSERT_EQ(result.outcome, HttpOutcome::Success) << result.error;
    // Each UTF-8 byte is escaped by itself, so the two bytes C3 BC become %C3%BC. A space turns
    // into %20 and not into a plus sign, a real plus into %2B, and an empty value keeps its equals
    // sign.
    EXPECT_EQ(result.body,
              "application/x-www-form-urlencoded\n"
              "zeta=J%C3%BCrgen%20%26%20Co&a=x%3Dy%2Bz&empty=&m%C3%A4rz=1%2F2%3F");
    EXPECT_EQ(encodeForm({}), "");
}

// ------------------------------------------------------------ downloads

TEST(HttpDownload, ReplacesTheTargetOnSuccess) {
    LoopbackServer server;
    TempFolder folder;
    const std::string target = folder.file("gbcfg.json");
    std::ofstream(target) << "old";
    auto client = makeCurlHttpClient();
    const HttpResult result = finish(*client, client->download(server.url("/hello"), target));
    EXPECT_EQ(result.outcome, HttpOutcome::Success) << result.error;
    // The content went to the file, so the result carries no body.
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(readTarget(target), kHello);
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
}

struct FailedDownloadCase {
    const char* name;
    HttpOutcome outcome;
};

// CTest lists the case by its name, not by a dump of its bytes.
void PrintTo(const FailedDownloadCase& c, std::ostream* os) { *os << c.name; }

class FailedDownload : public ::testing::TestWithParam<FailedDownloadCase> {};

TEST_P(FailedDownload, LeavesAnExistingFileUntouchedAndNoPartFile) {
    const std::string name = GetParam().name;
    LoopbackServer server;
    // Announces 1000 bytes, sends half of them and hangs up.
    OneShotServer cutOff("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(500, 'z'));
    // NotFound and OverTheCap use the loopback server. The one-shot server then gets no client,
    // and its destructor ends the waiting accept.
    std::string url = name == "CutOffHalfWay" ? cutOff.url("/config") : server.url(name == "NotFound" ? "/missing" : "/big");
    TempFolder folder;
    const std::string target = folder.file("adcfg.json");
    std::ofstream(target) << "the good old file";
    auto client = makeCurlHttpClient();
    HttpOptions options;
    // Lets the 65536 bytes of /big run over the limit after the transfer has begun.
    options.maxBodyBytes = 1000;
    const HttpResult result = finish(*client, client->download(url, target, options));
    EXPECT_EQ(result.outcome, GetParam().outcome) << result.error;
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(readTarget(target), "the good old file");
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
}

// A complete reply with status 404 is an HttpError; a transfer that was broken off, by the server
// or by the cap, is a NetworkError.
INSTANTIATE_TEST_SUITE_P(Http, FailedDownload,
                         ::testing::Values(FailedDownloadCase{"CutOffHalfWay", HttpOutcome::NetworkError},
                                           FailedDownloadCase{"NotFound", HttpOutcome::HttpError},
                                           FailedDownloadCase{"OverTheCap", HttpOutcome::NetworkError}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpDownload, AnUnwritableTargetFailsAtOnce) {
    LoopbackServer server;
    auto client = makeCurlHttpClient();
    auto request = client->download(server.url("/hello"), "/nonexistent-folder/for/sure/file.json");
    // No poll() comes before this check: the request is already finished when download() returns,
    // and the client does not keep it as pending.
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result().outcome, HttpOutcome::NetworkError);
    EXPECT_FALSE(client->hasPending());
}

TEST(HttpDownload, AClientShutDownMidwayRemovesThePartFile) {
    RawListener silent;
    TempFolder folder;
    const std::string target = folder.file("file.json");
    // Declared outside the block so that the request outlives its client and can still be asked
    // for its result.
    std::shared_ptr<HttpRequest> request;
    {
        auto client = makeCurlHttpClient();
        request = client->download(silent.url("/x"), target);
        // One poll gets the transfer going; the silent listener keeps it open, so the client is
        // destroyed with a request in progress.
        client->poll();
        EXPECT_TRUE(client->hasPending());
    }
    // Destroying the client has to finish the open request as a failure, otherwise its holder
    // would wait for an end that cannot come.
    EXPECT_EQ(request->result().outcome, HttpOutcome::NetworkError);
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace platform
