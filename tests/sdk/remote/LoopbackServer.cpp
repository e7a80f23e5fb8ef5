#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include <httplib.h>

namespace remotetest {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

FormFields parseForm(const std::string& body) {
    FormFields fields;
    size_t start = 0;
    while (start <= body.size() && !body.empty()) {
        size_t amp = body.find('&', start);
        std::string pair = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = pair.find('=');
        if (eq == std::string::npos)
            fields.emplace_back(decode(pair), "");
        else
            fields.emplace_back(decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return fields;
}

LoopbackServer::LoopbackServer() : m_server(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        bool found = false;
        {
            std::unique_lock lock(m_mutex);
            m_received.push_back({request.path, parseForm(request.body)});
            for (auto it = m_replies.rbegin(); it != m_replies.rend(); ++it) {
                if (it->first == request.path) {
                    reply = it->second;
                    found = true;
                    break;
                }
            }
            if (found && reply.shape == Shape::Silent) {
                // Held until the server goes away; the client's timeout ends it first.
                m_released.wait_for(lock, std::chrono::seconds(20), [this] { return m_stopping; });
                response.status = 503;
                return;
            }
        }
        if (!found) {
            response.status = 404;
            return;
        }
        response.status = reply.status;
        if (!reply.location.empty()) response.set_header("Location", reply.location);
        auto body = std::make_shared<std::string>(reply.body);
        switch (reply.shape) {
        case Shape::Whole:
        case Shape::Silent:
            response.set_content(*body, "application/json");
            break;
        case Shape::Truncated:
            response.set_content_provider(body->size(), "application/json",
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0) sink.write(body->data(), body->size() / 2);
                                              return false;  // closes the connection short of the length
                                          });
            break;
        case Shape::Chunked:
            response.set_chunked_content_provider("application/json",
                                                  [body](size_t offset, httplib::DataSink& sink) {
                                                      if (offset >= body->size()) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      size_t n = std::min<size_t>(1024, body->size() - offset);
                                                      return sink.write(body->data() + offset, n);
                                                  });
            break;
        }
    };
    // One request per connection: a connection kept alive would hold a
    // server thread (and the destructor) for the keep-alive timeout.
    m_server->set_keep_alive_max_count(1);
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
    // The socket listens from here on; connections wait in its backlog until
    // the accept loop runs.
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_listenEnded = true;
    });
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_released.notify_all();
    // stop() does nothing before the accept loop runs, so wait for it.
    while (!m_listenEnded && !m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_server->stop();
    m_thread.join();
}

std::string LoopbackServer::base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void LoopbackServer::reply(const std::string& path, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_replies.emplace_back(path, std::move(reply));
}

std::vector<Received> LoopbackServer::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<Received> LoopbackServer::receivedAt(const std::string& path) const {
    std::vector<Received> out;
    for (auto& r : received())
        if (r.path == path) out.push_back(r);
    return out;
}

std::string LoopbackServer::refusingBase() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("loopback server: cannot find a free port");
    }
    int port = ntohs(address.sin_port);
    ::close(fd);  // bound but never listening: nothing answers there now
    return "http://127.0.0.1:" + std::to_string(port);
}

FullBacklog::FullBacklog() {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(m_listener, 0) != 0)
        throw std::runtime_error("full backlog: cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // A backlog of 0 queues one connection; the others' handshakes stall.
    for (int i = 0; i < 3; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

FullBacklog::~FullBacklog() {
    for (int fd : m_fillers) ::close(fd);
    if (m_listener >= 0) ::close(m_listener);
}

std::string FullBacklog::base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

}  // namespace remotetest
