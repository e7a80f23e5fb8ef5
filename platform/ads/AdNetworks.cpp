#include "platform/ads/AdNetworks.h"

namespace platform::ads {

bool AdNetworksSettings::read(const std::string& text, std::string& error) {
    auto parsed = parseJson(text);
    if (!parsed.value || !parsed.value->is_object()) {
        error = parsed.value ? "not a JSON object" : parsed.error;
        return false;
    }
    const JsonValue& doc = *parsed.value;
    problems.clear();
    if (auto it = doc.find("stepMode"); it != doc.end()) {
        if (it->is_boolean()) topOn.stepMode = admob.stepMode = unity.stepMode = it->get<bool>();
        else problems.push_back("stepMode is not a boolean, kept");
    }
    if (auto it = doc.find("TopOn"); it != doc.end()) topOn.read(*it, "TopOn.", problems);
    if (auto it = doc.find("Admob"); it != doc.end()) admob.read(*it, "Admob.", problems);
    if (auto it = doc.find("Unity"); it != doc.end()) unity.read(*it, "Unity.", problems);
    if (auto it = doc.find("presenter"); it != doc.end()) {
        if (!it->is_object()) {
            problems.push_back("presenter is not an object, kept");
        } else {
            if (auto d = it->find("displaySeconds"); d != it->end()) {
                if (d->is_number()) displaySeconds = std::max(0.0, d->get<double>());
                else problems.push_back("presenter.displaySeconds is not a number, kept");
            }
            if (auto c = it->find("clickEachShow"); c != it->end()) {
                if (c->is_boolean()) clickEachShow = c->get<bool>();
                else problems.push_back("presenter.clickEachShow is not a boolean, kept");
            }
        }
    }
    return true;
}

namespace {
std::unique_ptr<AdNetworks>& globalSlot() {
    static std::unique_ptr<AdNetworks> slot;
    return slot;
}
}  // namespace

AdNetworks& AdNetworks::global() {
    auto& slot = globalSlot();
    if (!slot) slot = std::make_unique<AdNetworks>();
    return *slot;
}

void AdNetworks::resetGlobal() {
    auto& slot = globalSlot();
    std::function<void()> wake;
    UnityAds::Dispatcher dispatcher;
    if (slot) {
        wake = slot->m_wake;
        dispatcher = slot->m_dispatcher;
    }
    slot.reset();
    slot = std::make_unique<AdNetworks>();
    slot->setWakeHandler(std::move(wake));
    slot->setUnityDispatcher(std::move(dispatcher));
}

AdNetworks::AdNetworks()
    : m_topOn(std::make_unique<TopOn>()), m_admob(std::make_unique<Admob>()), m_unity(std::make_unique<UnityAds>()) {
    auto headless = std::make_shared<HeadlessAdPresenter>(m_settings.displaySeconds);
    m_headless = headless.get();
    m_presenter = headless;
    wire();
    configure(m_settings);
}

void AdNetworks::wire() {
    m_topOn->setPresenter(m_presenter);
    m_admob->setPresenter(m_presenter);
    m_unity->setPresenter(m_presenter);
}

void AdNetworks::configure(const AdNetworksSettings& settings) {
    m_settings = settings;
    m_topOn->server().configure(settings.topOn);
    m_admob->server().configure(settings.admob);
    m_unity->server().configure(settings.unity);
    if (m_headless) {
        m_headless->setDisplaySeconds(settings.displaySeconds);
        m_headless->setClickEachShow(settings.clickEachShow);
    }
}

void AdNetworks::setStepMode(bool stepMode) {
    auto s = m_settings;
    s.topOn.stepMode = s.admob.stepMode = s.unity.stepMode = stepMode;
    configure(s);
}

void AdNetworks::setPresenter(std::shared_ptr<AdPresenter> presenter) {
    if (!presenter) return;
    m_headless = presenter->headless();
    m_presenter = std::move(presenter);
    wire();
}

void AdNetworks::setPrivacy(const AdPrivacy& privacy) {
    m_privacy = privacy;
    m_topOn->server().setPrivacy(privacy);
    m_admob->server().setPrivacy(privacy);
    m_unity->server().setPrivacy(privacy);
}

void AdNetworks::advance(double seconds) {
    m_topOn->server().advance(seconds);
    m_admob->server().advance(seconds);
    m_unity->server().advance(seconds);
    bool stepping = m_settings.topOn.stepMode && m_settings.admob.stepMode && m_settings.unity.stepMode;
    if (!stepping) m_presenter->tick(seconds);
}

bool AdNetworks::hasTimedWork() const {
    bool stepping = m_settings.topOn.stepMode && m_settings.admob.stepMode && m_settings.unity.stepMode;
    return m_topOn->server().hasTimedWork() || m_admob->server().hasTimedWork() ||
           m_unity->server().hasTimedWork() || (!stepping && m_presenter->hasTimedWork());
}

size_t AdNetworks::stepAll() {
    return m_topOn->server().stepAll() + m_admob->server().stepAll() + m_unity->server().stepAll();
}

void AdNetworks::waitIdle() {
    m_topOn->callbacks().waitIdle();
    m_admob->callbacks().waitIdle();
}

void AdNetworks::setWakeHandler(std::function<void()> wake) {
    m_wake = std::move(wake);
    auto forward = [this] {
        if (m_wake) m_wake();
    };
    m_topOn->server().setWakeHandler(forward);
    m_admob->server().setWakeHandler(forward);
    m_unity->server().setWakeHandler(forward);
}

void AdNetworks::setUnityDispatcher(UnityAds::Dispatcher dispatcher) {
    m_dispatcher = dispatcher;
    m_unity->setDispatcher(std::move(dispatcher));
}

}  // namespace platform::ads
