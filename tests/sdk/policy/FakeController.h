#pragma once
// A controller whose readiness and show result the test decides, so that the
// policy can be driven level end by level end without a network.
#include <functional>
#include <memory>
#include <string>

#include "sdk/advertisement/AdvertBaseController.h"

namespace policytest {

class FakeController : public AdvertBaseController {
public:
    FakeController()
        : AdvertBaseController(platform::JsonValue::parse(R"({"source":"Fake","adid":"fake-1","loadSecond":0,"showTimes":0})"),
                               "", "", false) {}

    bool load(const HostObject&, AdvertControllerListener*) override {
        ++loads;
        return true;
    }
    bool Loaded() override { return ready; }
    bool show(const HostObject& hostObject, AdvertControllerListener*) override {
        ++shows;
        lastHost = hostObject;
        if (onShow) onShow();
        return showStarts;
    }
    bool close() override { return true; }

    bool ready = true;       // what Loaded answers
    bool showStarts = true;  // what show answers
    int loads = 0;
    int shows = 0;
    HostObject lastHost;
    std::function<void()> onShow;  // called inside show()
};

}  // namespace policytest
