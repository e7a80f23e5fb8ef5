// The ad configuration refresh and the start-up ad sequences of AdvertManager.
#include <memory>
#include <string>

#include "engine/Task.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMURemoteRequest.h"
#include "sdk/advertisement/AdvertManager.h"

namespace {

using U = VEMUUtil;

// Looks the start-up position up, asks it to load and show, and ends one
// frame later: the placement's result is a plain value, no wait.
engine::Task loadAndShowStartup(const char* position, const char* missingMessage,
                                AdvertPlacement::HostObject hostObject, AdvertWeakRef<AdvertListener> listener) {
    // The singleton and the position are looked up when this step runs, not when the sequence was
    // made, so placements built in between are found. No manager and an unknown position end the
    // same way, with one error line.
    AdvertManager* manager = AdvertManager::Instance();
    AdvertPlacement* placement = manager ? manager->getPlacement(std::string(position)) : nullptr;
    if (!placement) {
        U::VEMULog(U::LOG_TYPE_ERROR, AdvertManager::TAG, missingMessage);
        co_return;
    }
    bool started = placement->loadAndShow(hostObject, listener.get());
    (void)started;  // the outcome reaches the caller through the listener's events
    co_await engine::nextFrame();
}

}  // namespace

engine::Task AdvertManager::updateRemoteConfig(VEMUString channel, std::shared_ptr<VEMURemoteFetch> outcome) {
    // The steps below read the fetch result from this object, so a caller that passes none still
    // needs one here.
    if (!outcome) outcome = std::make_shared<VEMURemoteFetch>();
    // The reply is parsed once: before its line is written, so that the
    // document's network keys are masked in it.
    auto parsed = std::make_shared<platform::JsonParseResult>();
    // The lambda holds its own reference to the parse result, so moving it into the fetch leaves
    // this sequence's pointer valid for the steps after the wait.
    auto maskSecrets = [parsed](const std::string& body) {
        *parsed = platform::parseJson(body);
        if (parsed->value) registerConfigSecrets(*parsed->value);
    };
    engine::Task fetch = VEMURemoteRequest::fetch(TAG, VEMUManager::serverBaseUrl() + REMOTE_ADCONFIG_PATH,
                                                  std::move(channel), U::PREFERENCE_TAG_ADCONFIG, outcome,
                                                  std::move(maskSecrets));
    co_await fetch;
    // With any other result the cached document and the current placements stay as they are.
    if (outcome->outcome != VEMURemoteFetch::Outcome::Changed) co_return;

    // Checked before the pass because libInitByJConfig treats a value that is not an object as an
    // absent document; here it gets its own error text instead.
    if (!parsed->value || !parsed->value->is_object()) {
        std::string why = parsed->value ? "not an object" : parsed->error;
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "get remote config not a JSON object, not used: " + why);
        outcome->error = "the ad configuration reply is not a JSON object: " + why;
        co_return;
    }
    // The pass comes before the store, so a refused document never replaces the cached one that a
    // later getInstance would read. On refusal the caller sees the error text and this sequence
    // leaves applied untouched.
    if (libInitByJConfig(&*parsed->value)) {
        U::setPreferenceString(U::PREFERENCE_TAG_ADCONFIG, outcome->body);
        outcome->applied = true;
    } else {
        outcome->error = "the ad configuration pass refused the reply";
    }
}

engine::Task AdvertManager::LoadAndShowSplash(AdvertPlacement::HostObject hostObject,
                                              AdvertWeakRef<AdvertListener> listener) {
    // This is a plain function that hands back the helper's task. The helper takes the host object
    // and listener by value, so they live in its own frame across the wait, and the two texts are
    // constants that outlive it.
    return loadAndShowStartup(ADPOSITION_DEFSPLASH, "LoadAndShowSplash can not find placement", std::move(hostObject),
                              std::move(listener));
}

engine::Task AdvertManager::LoadSetupBanner(AdvertPlacement::HostObject hostObject,
                                            AdvertWeakRef<AdvertListener> listener) {
    return loadAndShowStartup(ADPOSITION_DEFSETUPBANNER, "LoadBanner can not find placement", std::move(hostObject),
                              std::move(listener));
}

engine::Task AdvertManager::LoadSetupInterstitial(AdvertPlacement::HostObject hostObject,
                                                  AdvertWeakRef<AdvertListener> listener) {
    return loadAndShowStartup(ADPOSITION_DEFSETUPRETINTERSTITIAL, "LoadSetupInterstitial can not find placement",
                              std::move(hostObject), std::move(listener));
}

bool AdvertManager::closeSplash() {
    // The lookup runs at once on this object, unlike the start-up sequences, which go through
    // Instance() at their first step.
    AdvertPlacement* placement = getPlacement(std::string(ADPOSITION_DEFSPLASH));
    if (!placement) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "closesplash can not find placement");
        return false;
    }
    // A false result can therefore also come from the placement itself, in which case no line is
    // logged here.
    return placement->close();
}

bool AdvertManager::CloseSetupBanner() {
    AdvertPlacement* placement = getPlacement(std::string(ADPOSITION_DEFSETUPBANNER));
    if (!placement) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "LoadBanner can not find placement");
        return false;
    }
    return placement->close();
}
