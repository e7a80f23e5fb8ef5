#pragma once
// Fixture of the start-up and level-policy tests: the SDK core fixture
// (captured log, memory preferences, fresh assets and data folders, a
// recording native bridge, a manual clock) plus a clean level and policy
// state, no ad manager, simulated networks in step mode and no bootstrap
// object. A "restart" keeps only what a real restart keeps: the preferences
// and the files.
#include "tests/sdk/SdkFixture.h"

#include <string>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "sdk/VEMUManager.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"

namespace policytest {

class PolicyTest : public sdktest::SdkTest {
protected:
    // The process is fresh (SdkTest), its networks answer when stepped.
    PolicyTest() { AdvertNetworks::hub().setStepMode(true); }

    // A new run of the game within the test.
    void resetProcess() {
        platform::ProcessState::resetAll();
        AdvertNetworks::hub().setStepMode(true);
    }

    // The analytics events sent so far: name and parameter text.
    struct Event {
        std::string name;
        std::string params;
    };
    std::vector<Event> events() const {
        std::vector<Event> out;
        for (const auto& call : native->calls)
            if (call.method == "reportEvent" && call.args.size() == 4)
                out.push_back({sdktest::argText(call.args[2]), sdktest::argText(call.args[3])});
        return out;
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> out;
        for (const auto& e : events()) out.push_back(e.name);
        return out;
    }

    bool hasLine(const std::string& text) const {
        for (const auto& t : texts())
            if (t == text) return true;
        return false;
    }
};

}  // namespace policytest
