#pragma once
// Fixture of the ad mediation tests: captured log, memory preferences, a
// fresh data folder, a manual clock, a recording native bridge (the
// analytics reports), fresh simulated networks in step mode, and no ad
// manager. settle() completes every pending network request and delivers
// every callback up to the main thread, repeatedly, until all is quiet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "platform/ProcessState.h"
#include "platform/Services.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"
#include "tests/support/TestDoubles.h"

namespace adstest {

using testsupport::FakeDevice;


// Records the placement's calls as "loaded 3 levelend_it" and the like.
class RecordingListener : public AdvertListener {
public:
    std::vector<std::string> calls;
    void onAdLoaded(int t, const std::string& p) override { add("loaded", t, p); }
    void onAdShowed(int t, const std::string& p) override { add("showed", t, p); }
    void onAdClicked(int t, const std::string& p) override { add("clicked", t, p); }
    void onAdRewarded(int t, const std::string& p) override { add("rewarded", t, p); }
    void onAdError(int t, const std::string& p, const std::string&) override { add("error", t, p); }
    void onAdFinished(int t, const std::string& p) override { add("finished", t, p); }

private:
    void add(const char* what, int type, const std::string& position) {
        calls.push_back(std::string(what) + " " + std::to_string(type) + " " + position);
    }
};

struct Report {
    std::string name;
    std::string params;  // the flattened parameter text
};

class AdsTest : public ::testing::Test {
protected:
    AdsTest() : root(testsupport::makeTestRoot("ads-test")), services(makeServices()) {
        platform::ProcessState::resetAll();
        engine::MainThreadQueue::global().drain();
        AdvertNetworks::resetForTests(true);
    }
    ~AdsTest() override {
        settle();
        AdvertManager::destroyInstance();
        engine::MainThreadQueue::global().drain();
        AdvertNetworks::resetForTests(true);
        platform::ProcessState::resetAll();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }


    std::unique_ptr<platform::ServiceSet> makeServices() {
        auto set = std::make_unique<platform::ServiceSet>();
        set->log = std::make_unique<platform::Log>();
        log = set->log.get();
        set->log->addSink(capture);
        auto prefsPtr = std::make_unique<platform::MemoryPreferences>();
        prefs = prefsPtr.get();
        set->prefs = std::move(prefsPtr);
        set->files = std::make_unique<platform::DesktopFiles>((root / "assets").string(), (root / "data").string());
        auto devicePtr = std::make_unique<FakeDevice>();
        devicePtr->id = "device-1";
        devicePtr->app = "com.example.ads";
        devicePtr->version = "1.0";
        devicePtr->width = 1080;
        device = devicePtr.get();
        set->device = std::move(devicePtr);
        auto clockPtr = std::make_unique<platform::ManualClock>(platform::ticksFromLocal(2026, 1, 1, 12, 0, 0));
        clock = clockPtr.get();
        set->clock = std::move(clockPtr);
        set->random = std::make_unique<platform::StdRandom>(7);
        auto nativePtr = std::make_unique<platform::RecordingNativeBridge>();
        native = nativePtr.get();
        set->native = std::move(nativePtr);
        return set;
    }

    platform::ads::AdNetworks& hub() { return AdvertNetworks::hub(); }

    // Completes pending requests and delivers callbacks until nothing moves.
    void settle() {
        for (int i = 0; i < 100; ++i) {
            size_t stepped = hub().stepAll();
            hub().waitIdle();
            size_t ran = engine::MainThreadQueue::global().drain();
            if (!stepped && !ran) break;
        }
    }
    // Delivers what the networks already said, without completing requests.
    void deliver() {
        for (int i = 0; i < 10; ++i) {
            hub().waitIdle();
            if (!engine::MainThreadQueue::global().drain()) break;
        }
    }

    AdvertManager* makeManager(const std::string& document, bool debug = false) {
        prefs->setString("adconfig", document);
        return AdvertManager::getInstance(std::string("app"), std::string("desc"), debug);
    }

    void writeStreaming(const std::string& name, const std::string& text) {
        std::ofstream(root / "assets" / "streaming" / name, std::ios::binary) << text;
    }

    std::vector<std::string> texts() const { return capture->texts(); }
    std::vector<std::string> texts(platform::LogChannel channel) const {
        std::vector<std::string> out;
        for (const auto& line : capture->lines())
            if (line.channel == channel) out.push_back(line.text);
        return out;
    }
    size_t countLines(const std::string& fragment) const {
        size_t n = 0;
        for (const auto& t : capture->texts()) n += t.find(fragment) != std::string::npos;
        return n;
    }
    bool hasLine(const std::string& text) const {
        for (const auto& t : capture->texts())
            if (t == text) return true;
        return false;
    }

    std::vector<Report> reports() const {
        std::vector<Report> out;
        for (const auto& call : native->calls) {
            if (call.method != "reportEvent" || call.args.size() < 4) continue;
            auto str = [](const platform::NativeArg& a) {
                auto* s = std::get_if<std::string>(&a);
                return s ? *s : std::string();
            };
            out.push_back({str(call.args[2]), str(call.args[3])});
        }
        return out;
    }
    // "event-name" values of the controller reports under `eventName`, in order.
    std::vector<std::string> adEvents(const std::string& eventName) const {
        std::vector<std::string> out;
        for (const auto& r : reports()) {
            if (r.name != eventName) continue;
            auto at = r.params.find("|event-name,");
            if (at == std::string::npos) continue;
            auto from = at + 12;
            auto to = r.params.find('|', from);
            out.push_back(r.params.substr(from, to == std::string::npos ? std::string::npos : to - from));
        }
        return out;
    }

    std::filesystem::path root;
    std::shared_ptr<platform::CaptureLogSink> capture = std::make_shared<platform::CaptureLogSink>();
    platform::Log* log = nullptr;
    platform::MemoryPreferences* prefs = nullptr;
    FakeDevice* device = nullptr;
    platform::ManualClock* clock = nullptr;
    platform::RecordingNativeBridge* native = nullptr;
    platform::ScopedServices services;
};

}  // namespace adstest
