#pragma once
// Base of the fixtures that run SDK or game code against test doubles: a
// fresh assets and data folder, a captured log, memory preferences, a device
// with settable facts, a manual clock (2026-01-01 12:00 local), a recording
// native bridge, and the process's state as a fresh process has it, before
// and after the test (platform::ProcessState::resetAll()).
//
// A fixture builds its set from commonServices(), adds what it needs, and
// installs it with start() in its constructor.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ProcessState.h"
#include "platform/Services.h"
#include "tests/support/TestDoubles.h"

namespace testsupport {

class ProcessFixture : public ::testing::Test {
protected:
    explicit ProcessFixture(const std::string& rootPrefix) : root(makeTestRoot(rootPrefix)) {}
    ~ProcessFixture() override {
        platform::ProcessState::resetAll();  // with this test's services still installed
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::unique_ptr<platform::ServiceSet> commonServices() {
        auto set = std::make_unique<platform::ServiceSet>();
        set->log = std::make_unique<platform::Log>();
        log = set->log.get();
        set->log->addSink(capture);
        auto prefsPtr = std::make_unique<platform::MemoryPreferences>();
        prefs = prefsPtr.get();
        set->prefs = std::move(prefsPtr);
        set->files = std::make_unique<platform::DesktopFiles>((root / "assets").string(), (root / "data").string());
        auto devicePtr = std::make_unique<FakeDevice>();
        device = devicePtr.get();
        set->device = std::move(devicePtr);
        auto clockPtr = std::make_unique<platform::ManualClock>(platform::ticksFromLocal(2026, 1, 1, 12, 0, 0));
        clock = clockPtr.get();
        set->clock = std::move(clockPtr);
        auto nativePtr = std::make_unique<platform::RecordingNativeBridge>();
        native = nativePtr.get();
        set->native = std::move(nativePtr);
        return set;
    }
    // Installs the services, then puts the process's state back to a fresh one.
    void start(std::unique_ptr<platform::ServiceSet> set) {
        services.emplace(std::move(set));
        platform::ProcessState::resetAll();
    }

    std::vector<platform::CaptureLogSink::Line> lines() const { return capture->lines(); }
    std::vector<std::string> texts() const { return capture->texts(); }
    // Lines on one channel.
    std::vector<std::string> texts(platform::LogChannel channel) const {
        std::vector<std::string> out;
        for (const auto& line : capture->lines())
            if (line.channel == channel) out.push_back(line.text);
        return out;
    }

    std::filesystem::path root;
    std::shared_ptr<platform::CaptureLogSink> capture = std::make_shared<platform::CaptureLogSink>();
    platform::Log* log = nullptr;
    platform::MemoryPreferences* prefs = nullptr;
    FakeDevice* device = nullptr;
    platform::ManualClock* clock = nullptr;
    platform::RecordingNativeBridge* native = nullptr;
    std::optional<platform::ScopedServices> services;  // declared last: uninstalled first
};

}  // namespace testsupport
