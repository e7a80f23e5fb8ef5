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

engine::Task AdvertManager::updateRemoteConfig(VEMUString channel) {
    platform::Form form = U::getWebRequestParam(channel);
    std::string url = VEMUManager::serverBaseUrl() + REMOTE_ADCONFIG_PATH;
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "updateRemoteConfig " + url);
    std::shared_ptr<platform::HttpRequest> request = VEMURemoteRequest::postForm(url, form);
    if (!request->isDone()) co_await engine::waitFor(request);

    const platform::HttpResult& result = request->result();
    if (result.outcome != platform::HttpOutcome::Success) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "get remote config netRequest error " + result.error);
        co_return;
    }
    VEMUString cached = U::getPreferenceString(U::PREFERENCE_TAG_ADCONFIG);
    VEMUString body = VEMURemoteRequest::bodyText(result);
    if (!body) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "get remote config error");
        co_return;
    }
    if (!U::isNullorEmptyString(cached) && *cached == *body) {
        U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "get remote config same with local");
        co_return;
    }
    platform::JsonParseResult parsed = platform::parseJson(*body);
    // The document may carry network keys that no line may show.
    if (parsed.value) registerConfigSecrets(*parsed.value);
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "get remote config " + *body);
    if (!parsed.value || !parsed.value->is_object()) {
        std::string why = parsed.value ? "not an object" : parsed.error;
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "get remote config not a JSON object, not used: " + why);
        co_return;
    }
    if (libInitByJConfig(&*parsed.value)) U::setPreferenceString(U::PREFERENCE_TAG_ADCONFIG, *body);
}

engine::Task AdvertManager::LoadAndShowSplash(AdvertPlacement::HostObject hostObject,
                                              AdvertWeakRef<AdvertListener> listener) {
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
    AdvertPlacement* placement = getPlacement(std::string(ADPOSITION_DEFSPLASH));
    if (!placement) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "closesplash can not find placement");
        return false;
    }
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
