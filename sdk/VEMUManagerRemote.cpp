// The global configuration refresh of VEMUManager.
#include <memory>
#include <string>

#include "engine/Task.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMURemoteRequest.h"
#include "sdk/advertisement/AdvertManager.h"

namespace {
using U = VEMUUtil;
}

engine::Task VEMUManager::updateRemoteConfig() {
    platform::Form form = U::getWebRequestParam(m_channel);
    std::string url = serverBaseUrl() + REMOTE_GBCONFIG_PATH;
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "updateRemoteConfig " + url);
    std::shared_ptr<platform::HttpRequest> request = VEMURemoteRequest::postForm(url, form);
    if (!request->isDone()) co_await engine::waitFor(request);

    const platform::HttpResult& result = request->result();
    if (result.outcome != platform::HttpOutcome::Success) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "get remote config netRequest error " + result.error);
    } else {
        VEMUString cached = U::getPreferenceString(U::PREFERENCE_TAG_GBCONFIG);
        VEMUString body = VEMURemoteRequest::bodyText(result);
        if (!body) {
            U::VEMULog(U::LOG_TYPE_ERROR, TAG, "get remote config error");
        } else if (!U::isNullorEmptyString(cached) && *cached == *body) {
            U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "get remote config same with local");
        } else {
            U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "get remote config " + *body);
            // readGbConfig has written its error line for a body that is not
            // a JSON object; such a body must not become the cached copy.
            // An empty body is no document to apply, and is cached as it is.
            if (!readGbConfig(body) && !body->empty()) co_return;
            U::setPreferenceString(U::PREFERENCE_TAG_GBCONFIG, *body);
            VEMUNative::setGBConfig(javaClass(), body);
        }
    }

    if (!m_adManager) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "updateRemoteConfig before init, ad config not refreshed");
        co_return;
    }
    // The channel as it is now: a document applied above may have changed it.
    engine::Task adRefresh = m_adManager->updateRemoteConfig(m_channel);
    co_await adRefresh;
}
