#pragma once
// Fixture of the SDK core tests: the common doubles, a recording events file
// and the real curl client for loopback servers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "engine/World.h"
#include "platform/Events.h"
#include "tests/support/ProcessFixture.h"

namespace sdktest {

using testsupport::FakeDevice;

// Keeps every events-file line the code records (main thread only).
class RecordingEvents : public platform::EventRecorder {
public:
    std::vector<nlohmann::ordered_json> lines;
    void record(nlohmann::ordered_json event) override { lines.push_back(std::move(event)); }
    std::vector<nlohmann::ordered_json> ofKind(const std::string& kind) const {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& e : lines)
            if (e.value("kind", "") == kind) out.push_back(e);
        return out;
    }
};


// An HTTP server on 127.0.0.1 and a free port, serving on its own thread
// for the life of the object.
class LoopbackServer {
public:
    // One request per connection, so stop() need not wait out a keep-alive.
    LoopbackServer() { m_server.set_keep_alive_max_count(1); }
    ~LoopbackServer() { stop(); }
    httplib::Server& routes() { return m_server; }
    void start() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The socket listens from bind on; wait until stop() can reach the loop.
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

class SdkTest : public testsupport::ProcessFixture {
protected:
    SdkTest() : ProcessFixture("sdk-test") {
        auto set = commonServices();
        set->http = platform::makeCurlHttpClient();
        auto eventsPtr = std::make_unique<RecordingEvents>();
        recorded = eventsPtr.get();
        set->events = std::move(eventsPtr);
        start(std::move(set));
    }

    void writeFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A packaged resource, e.g. ("localizations/string.txt", "...").
    void writeResource(const std::string& relative, const std::string& text) {
        writeFile(root / "assets" / "resources" / relative, text);
    }
    void writeStreaming(const std::string& relative, const std::string& text) {
        writeFile(root / "assets" / "streaming" / relative, text);
    }


    // Runs frames until no sequence is left (or about 10 s of frames).
    void runSequences(engine::World& world) {
        for (int i = 0; i < 2000 && world.sequences().running() > 0; ++i) {
            world.frame(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    RecordingEvents* recorded = nullptr;  // the events file
};

// A native argument as text for comparisons: "null", a string, or "#<int>".
inline std::string argText(const platform::NativeArg& arg) {
    if (std::holds_alternative<std::monostate>(arg)) return "null";
    if (const auto* s = std::get_if<std::string>(&arg)) return *s;
    return "#" + std::to_string(std::get<int32_t>(arg));
}
inline std::vector<std::string> argTexts(const std::vector<platform::NativeArg>& args) {
    std::vector<std::string> out;
    for (const auto& a : args) out.push_back(argText(a));
    return out;
}

}  // namespace sdktest
