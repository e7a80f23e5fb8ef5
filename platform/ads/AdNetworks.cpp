/*
 * Owns one instance of each network in the table and passes settings, presenter, privacy choices,
 * time and wake calls on to them. A settings document is read over the current values and takes
 * effect only once configure() hands each network its part. The driver calls advance() while
 * hasTimedWork() is true: the network servers move first, then the presenter's display clock.
 */
#include "platform/ads/AdNetworks.h"

namespace platform::ads {

AdNetworksSettings::AdNetworksSettings() {
    // Indexing creates a default entry for each network, so that the loop over `networks` in
    // read() reaches them even when the document has no section for them.
    for (const AdNetworkInfo& n : adNetworkTable()) networks[n.name];
}

const AdNetworkSettings& AdNetworksSettings::of(const std::string& network) const {
    // An unknown name gets the shared defaults here, while the non-const overload inserts a new
    // entry for it.
    static const AdNetworkSettings defaults;
    auto it = networks.find(network);
    return it == networks.end() ? defaults : it->second;
}

Status AdNetworksSettings::read(const std::string& text) {
    auto parsed = parseJson(text);
    // A failure returns before anything is touched, so the earlier values and the earlier
    // `problems` both stay.
    if (!parsed.value || !parsed.value->is_object()) return fail(parsed.value ? "not a JSON object" : parsed.error);
    const JsonValue& doc = *parsed.value;
    problems.clear();
    // The common stepMode is applied before the networks' own sections, so whatever a section sets
    // afterwards wins over it.
    if (auto it = doc.find("stepMode"); it != doc.end()) {
        if (it->is_boolean())
            for (auto& [name, network] : networks) network.stepMode = it->get<bool>();
        else problems.push_back("stepMode is not a boolean, kept");
    }
    for (const AdNetworkInfo& n : adNetworkTable())
        if (auto it = doc.find(n.name); it != doc.end()) of(n.name).read(*it, std::string(n.name) + ".", problems);
    if (auto it = doc.find("presenter"); it != doc.end()) {
        if (!it->is_object()) {
            problems.push_back("presenter is not an object, kept");
        } else {
            if (auto d = it->find("displaySeconds"); d != it->end()) {
                // A negative time is raised to 0: -2 becomes 0, and a headless full-screen ad then
                // ends at the next tick.
                if (d->is_number()) displaySeconds = std::max(0.0, d->get<double>());
                else problems.push_back("presenter.displaySeconds is not a number, kept");
            }
            if (auto c = it->find("clickEachShow"); c != it->end()) {
                if (c->is_boolean()) clickEachShow = c->get<bool>();
                else problems.push_back("presenter.clickEachShow is not a boolean, kept");
            }
        }
    }
    return {};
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

// The handler and dispatcher are copied out before the old set is destroyed, and the old set is
// gone before the new one is built. References taken from global() earlier dangle after this call.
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

AdNetworks::AdNetworks() {
    // The networks must exist before wire() and configure() run, because both loop over
    // m_networks.
    for (const AdNetworkInfo& n : adNetworkTable()) m_networks.emplace_back(n.name, n.make());
    auto headless = std::make_shared<HeadlessAdPresenter>(m_settings.displaySeconds);
    m_headless = headless.get();
    m_presenter = headless;
    wire();
    configure(m_settings);
}

// The typed accessors topOn(), admob() and unity() dereference this result unchecked, so the table
// must keep entries with exactly those three names.
SimulatedNetwork* AdNetworks::network(const std::string& name) {
    for (auto& [n, network] : m_networks)
        if (n == name) return network.get();
    return nullptr;
}

void AdNetworks::wire() {
    for (auto& [name, network] : m_networks) network->setPresenter(m_presenter);
}

void AdNetworks::configure(const AdNetworksSettings& settings) {
    m_settings = settings;
    for (auto& [name, network] : m_networks) network->server().configure(m_settings.of(name));
    // Null while a window's presenter is installed; the display settings are then stored but have
    // nobody to act on them.
    if (m_headless) {
        m_headless->setDisplaySeconds(settings.displaySeconds);
        m_headless->setClickEachShow(settings.clickEachShow);
    }
}

void AdNetworks::setStepMode(bool stepMode) {
    auto s = m_settings;
    for (auto& [name, network] : m_networks) s.of(name).stepMode = stepMode;
    configure(s);
}

void AdNetworks::setPresenter(std::shared_ptr<AdPresenter> presenter) {
    if (!presenter) return;
    // Read before the move below, which leaves `presenter` empty.
    m_headless = presenter->headless();
    m_presenter = std::move(presenter);
    wire();
}

void AdNetworks::setPrivacy(const AdPrivacy& privacy) {
    m_privacy = privacy;
    for (auto& [name, network] : m_networks) network->server().setPrivacy(privacy);
}

// True only when every network is in step mode; a single network outside it keeps the display
// clock running.
bool AdNetworks::stepping() const {
    for (auto& [name, network] : m_networks)
        if (!m_settings.of(name).stepMode) return false;
    return true;
}

void AdNetworks::advance(double seconds) {
    for (auto& [name, network] : m_networks) network->server().advance(seconds);
    // With all networks stepping, shown ads stay up until they are finished or closed by hand, so
    // a test decides when that happens.
    if (!stepping()) m_presenter->tick(seconds);
}

bool AdNetworks::hasTimedWork() const {
    for (auto& [name, network] : m_networks)
        if (network->server().hasTimedWork()) return true;
    // Has to use the same condition as advance(); otherwise a driver would keep calling for an ad
    // whose display clock does not move.
    return !stepping() && m_presenter->hasTimedWork();
}

size_t AdNetworks::stepAll() {
    size_t n = 0;
    for (auto& [name, network] : m_networks) n += network->server().stepAll();
    return n;
}

void AdNetworks::waitIdle() {
    for (auto& [name, network] : m_networks) network->waitIdle();
}

void AdNetworks::setWakeHandler(std::function<void()> wake) {
    m_wake = std::move(wake);
    // The servers get a forwarder that looks at m_wake on each call, so an empty handler is
    // harmless. It captures `this`, so it must not be called after this object is gone.
    auto forward = [this] {
        if (m_wake) m_wake();
    };
    for (auto& [name, network] : m_networks) network->server().setWakeHandler(forward);
}

void AdNetworks::setUnityDispatcher(UnityAds::Dispatcher dispatcher) {
    // The copy is kept so that resetGlobal() can pass it to the next set.
    m_dispatcher = dispatcher;
    unity().setDispatcher(std::move(dispatcher));
}

}  // namespace platform::ads
