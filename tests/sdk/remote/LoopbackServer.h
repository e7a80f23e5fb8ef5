#pragma once
// A configuration server on 127.0.0.1 for the refresh tests.
//
// Each path answers with the reply set for it (404 when none is set) and
// every request is recorded with its form fields in the order they came.
// Replies can also be shaped the ways a real server fails: a body cut off
// before its announced length, a chunked body (no length announced), or no
// answer at all until the server is destroyed.
// The server runs on its own threads; every member is safe to call from the
// test's thread while it runs.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace remotetest {

using FormFields = std::vector<std::pair<std::string, std::string>>;

enum class Shape {
    Whole,      // Content-Length and the whole body
    Truncated,  // Content-Length of the whole body, half of it sent, then closed
    Chunked,    // the whole body in chunks, no length announced
    Silent,     // reads the request and never answers
};

struct Reply {
    Reply(int status_ = 200, std::string body_ = {}, Shape shape_ = Shape::Whole, std::string location_ = {})
        : status(status_), body(std::move(body_)), shape(shape_), location(std::move(location_)) {}
    int status;
    std::string body;
    Shape shape;
    std::string location;  // a "Location" header when not empty (redirects)
};

struct Received {
    std::string path;
    FormFields form;
};

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string base() const;

    void reply(const std::string& path, Reply reply);
    std::vector<Received> received() const;
    std::vector<Received> receivedAt(const std::string& path) const;

    // An address on 127.0.0.1 where nothing listens (connections are refused).
    static std::string refusingBase();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded{false};
    int m_port = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    std::vector<std::pair<std::string, Reply>> m_replies;
    std::vector<Received> m_received;
};

// A socket on 127.0.0.1 that listens but never accepts, with its accept
// queue already full: the kernel drops new connection attempts, so a client
// waits for its connect timeout.
class FullBacklog {
public:
    FullBacklog();
    ~FullBacklog();
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;
    std::string base() const;

private:
    int m_listener = -1;
    int m_port = -1;
    std::vector<int> m_fillers;
};

// "a=1&b=x%20y" -> {{"a","1"},{"b","x y"}} ('+' is a space).
FormFields parseForm(const std::string& body);

}  // namespace remotetest
