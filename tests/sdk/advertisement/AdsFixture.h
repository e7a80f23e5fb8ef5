#pragma once
// Fixture of the ad mediation tests: the common doubles (the recording native
// bridge keeps the analytics reports), fresh simulated networks in step
// mode, and no ad manager. settle() completes every pending network request and delivers
// every callback up to the main thread, repeatedly, until all is quiet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"
#include "tests/support/ProcessFixture.h"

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

class AdsTest : public testsupport::ProcessFixture {
protected:
    AdsTest() : ProcessFixture("ads-test") {
        auto set = commonServices();
        device->id = "device-1";
        device->app = "com.example.ads";
        device->version = "1.0";
        device->width = 1080;
        set->random = std::make_unique<platform::StdRandom>(7);
        start(std::move(set));
        hub().setStepMode(true);
    }
    // The ad manager ends (with the rest of the process's state) once what
    // the networks still had to say is delivered.
    ~AdsTest() override { settle(); }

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
};

}  // namespace adstest
