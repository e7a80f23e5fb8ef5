// The remote configuration refresh of VEMUManager: the global document, then
// the ad document, and the game's completion callback.
#include <memory>
#include <string>
#include <utility>

#include "engine/Task.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMURemoteRequest.h"
#include "sdk/advertisement/AdvertManager.h"

namespace {

using U = VEMUUtil;
using Outcome = VEMURemoteFetch::Outcome;

// The failure of one fetch in words, empty when it has none.
std::string failureOf(const VEMURemoteFetch& fetch, const char* which) {
    switch (fetch.outcome) {
        case Outcome::NetworkError: return std::string(which) + " request failed: " + fetch.error;
        case Outcome::NoText: return std::string(which) + " reply is not UTF-8 text";
        case Outcome::Changed: return fetch.applied ? std::string() : fetch.error;
        default: return {};
    }
}

// The refresh's own lines have said what happened; the game hears it here.
void finish(const VEMUManager::RemoteConfigDone& done, const VEMUManager::RemoteConfigResult& result) {
    if (done) done(result);
}

void addError(std::string& errors, const std::string& error) {
    if (error.empty()) return;
    if (!errors.empty()) errors += "; ";
    errors += error;
}

}  // namespace

engine::Task VEMUManager::updateRemoteConfig() { return updateRemoteConfig(RemoteConfigDone()); }

engine::Task VEMUManager::updateRemoteConfig(RemoteConfigDone done) {
    RemoteConfigResult result;
    if (!requireInit("updateRemoteConfig")) {
        result.error = "VEMUManager::init() has not run";
        if (done) done(result);
        co_return;
    }

    auto global = std::make_shared<VEMURemoteFetch>();
    engine::Task fetch = VEMURemoteRequest::fetch(TAG, serverBaseUrl() + REMOTE_GBCONFIG_PATH, m_channel,
                                                  U::PREFERENCE_TAG_GBCONFIG, global);
    co_await fetch;
    if (global->outcome == Outcome::Changed) {
        const std::string& body = global->body;
        // readGbConfig has written its error line for a body that is not a
        // JSON object; such a body must not become the cached copy, and the
        // ad configuration is not asked for. An empty body is no document to
        // apply, and is cached as it is.
        if (!readGbConfig(body) && !body.empty()) {
            result.error = "the global configuration reply is not a JSON object";
            finish(done, result);
            co_return;
        }
        U::setPreferenceString(U::PREFERENCE_TAG_GBCONFIG, body);
        VEMUNative::setGBConfig(javaClass(), body);
        global->applied = true;
        result.globalChanged = true;
    }
    addError(result.error, failureOf(*global, "the global configuration"));

    if (!m_adManager) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "updateRemoteConfig without an ad manager, ad config not refreshed");
        addError(result.error, "no ad manager");
        finish(done, result);
        co_return;
    }
    // The channel as it is now: a document applied above may have changed it.
    auto ad = std::make_shared<VEMURemoteFetch>();
    engine::Task adRefresh = m_adManager->updateRemoteConfig(m_channel, ad);
    co_await adRefresh;
    result.adChanged = ad->applied;
    addError(result.error, failureOf(*ad, "the ad configuration"));
    finish(done, result);
}
