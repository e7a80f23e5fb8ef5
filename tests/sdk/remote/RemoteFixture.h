#pragma once
// A started SDK next to a loopback configuration server.
//
// Each test gets fresh services (memory preferences, a recording native
// bridge, a log capture, the real curl client), shipped configuration files
// in a temporary assets folder, the SDK and ad manager reset, the simulated
// ad networks in step mode, and the server's address as the SDK's base
// address. One journal records, in order, the SDK's log lines, preference
// writes and native calls, so tests can check what happened in which order.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "engine/World.h"
#include "platform/Services.h"

namespace remotetest {

constexpr const char* kGbPath = "/appserver/index.php/GetGBConfig";
constexpr const char* kAdPath = "/appserver/index.php/GetADConfig";

// Thread-safe list of what happened ("log <line>", "pref <key>=<value>",
// "native <method> <args...>").
class Journal {
public:
    void add(std::string entry) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

class RemoteTest : public ::testing::Test {
protected:
    RemoteTest();
    ~RemoteTest() override;

    // Writes the shipped documents, caches what is given, runs VEMUManager::init()
    // and then clears the journal, so a test sees only what its refresh does.
    void startSdk(const std::optional<std::string>& cachedGb, const std::optional<std::string>& cachedAd,
                  const std::string& shippedGb, const std::string& shippedAd);

    // Starts `task` and runs frames until every sequence has ended (or 10 s
    // of wall time). Returns the frames run.
    int run(engine::Task task);

    // The SDK's log lines with `tag` (without the "VEMUMSG <tag> " prefix), in order.
    std::vector<std::string> linesOf(const std::string& tag) const;
    // Journal entries that are not log lines, and log lines with `tag`, in order.
    std::vector<std::string> journalOf(const std::string& tag) const;
    // Number of error-channel lines.
    int errorLines() const;
    bool logContains(const std::string& fragment) const;

    std::optional<std::string> pref(const std::string& key) const;
    std::vector<platform::RecordingNativeBridge::Call> nativeCalls(const std::string& method) const;

    std::filesystem::path m_dir;
    Journal m_journal;
    std::shared_ptr<platform::CaptureLogSink> m_capture;
    platform::MemoryPreferences* m_prefs = nullptr;
    platform::RecordingNativeBridge* m_native = nullptr;
    std::optional<platform::ScopedServices> m_services;
    std::optional<engine::World> m_world;
    LoopbackServer m_server;
};

// Runs `child` and notes the scheduler's frame when it ends.
engine::Task endFrameOf(engine::Task child, engine::Scheduler* scheduler, int64_t* endFrame);

}  // namespace remotetest
