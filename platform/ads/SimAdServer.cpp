/*
 * Decides the outcome of a simulated ad load when it is requested and holds it in a queue until
 * virtual time or a step releases it. Settings come in through configure(), requestLoad() rolls
 * and queues, and advance() or step() pops an entry and calls its completion. Load, show and
 * reward rolls draw on one seeded sequence, so the order of calls shapes later results.
 */
#include "platform/ads/SimAdServer.h"

#include <algorithm>
#include <atomic>

#include "platform/Services.h"

namespace platform::ads {

namespace {
// The member `key` when it is there and `valid`; a member that is there but
// not valid is one problem line, named by `prefix` + `key`.
template <class Valid>
const JsonValue* memberOf(const JsonValue& object, const char* key, Valid valid, const char* what,
                          const std::string& prefix, std::vector<std::string>& problems) {
    auto it = object.find(key);
    if (it == object.end()) return nullptr;
    if (valid(*it)) return &*it;
    problems.push_back(prefix + key + " is not " + what + ", kept");
    return nullptr;
}
bool isNumber(const JsonValue& v) { return v.is_number(); }
}  // namespace

void AdNetworkSettings::read(const JsonValue& object, const std::string& prefix, std::vector<std::string>& problems) {
    if (!object.is_object()) {
        // Cuts the final dot, so the prefix "TopOn." is reported as "TopOn is not an object,
        // kept".
        problems.push_back(prefix.substr(0, prefix.size() - 1) + " is not an object, kept");
        return;
    }
    for (auto [key, rate] : {std::pair{"fillRate", &fillRate}, std::pair{"loadFailureRate", &loadFailureRate},
                             std::pair{"showFailureRate", &showFailureRate}, std::pair{"rewardRate", &rewardRate}})
        if (const JsonValue* v = memberOf(object, key, isNumber, "a number", prefix, problems))
            *rate = std::clamp(v->get<double>(), 0.0, 1.0);
    if (const JsonValue* v = memberOf(object, "loadLatency", isNumber, "a number", prefix, problems))
        loadLatencySeconds = std::max(0.0, v->get<double>());
    if (const JsonValue* v = memberOf(object, "seed", [](const JsonValue& j) { return j.is_number_integer(); },
                                      "an integer", prefix, problems))
        seed = v->get<uint64_t>();
    if (const JsonValue* v = memberOf(object, "stepMode", [](const JsonValue& j) { return j.is_boolean(); },
                                      "a boolean", prefix, problems))
        stepMode = v->get<bool>();
}

SimAdServer::SimAdServer(std::string network) : m_network(std::move(network)), m_random(m_settings.seed) {}

void SimAdServer::configure(const AdNetworkSettings& settings) {
    m_settings = settings;
    // Restarts the sequence even when the seed is unchanged; outcomes already queued keep their
    // result and due time.
    m_random.seed(settings.seed);
    if (!m_pending.empty()) wake();
}

bool SimAdServer::roll(double rate) {
    // Rates of 0 and 1 are settled without a draw and leave the sequence where it was. At 0.25 a
    // draw of 0.2 passes and 0.3 does not.
    if (rate >= 1.0) return true;
    if (rate <= 0.0) return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < rate;
}

void SimAdServer::setPrivacy(const AdPrivacy& privacy) {
    m_privacy = privacy;
    record("setPrivacy " + privacy.text());
}

void SimAdServer::requestLoad(const std::string& unit, Completion done) {
    AdRequestRecord request{unit, std::nullopt, m_privacy.personalised()};
    if (m_privacy.sendsDeviceId()) request.deviceId = Services::device().deviceId();
    m_requests.push_back(std::move(request));
    LoadOutcome outcome;
    // Fill is rolled only if the request did not fail: with a failure rate of 0.2 and a fill rate
    // of 0.5, about 20% fail, 40% get no fill and 40% are filled.
    if (roll(m_settings.loadFailureRate)) {
        outcome = {false, kNetworkErrorCode, kNetworkErrorMessage};
    } else if (!roll(m_settings.fillRate)) {
        outcome = {false, kNoFillCode, std::string(kNoFillMessage) + " for " + unit};
    } else {
        outcome = {true, 0, {}};
    }
    m_pending.push_back({m_now + m_settings.loadLatencySeconds, std::move(outcome), std::move(done)});
    wake();
}

void SimAdServer::advance(double seconds) {
    if (m_settings.stepMode) return;
    m_now += std::max(0.0, seconds);
    // Requests complete in the order they were made; a completion may make
    // new requests, which wait for a later advance.
    size_t due = 0;
    while (due < m_pending.size() && m_pending[due].due <= m_now) ++due;
    // The count is fixed before any completion runs, and the empty check covers a completion that
    // calls step() itself.
    for (size_t i = 0; i < due && !m_pending.empty(); ++i) {
        Pending p = std::move(m_pending.front());
        m_pending.pop_front();
        p.done(p.outcome);
    }
}

bool SimAdServer::step() {
    if (m_pending.empty()) return false;
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    p.done(p.outcome);
    return true;
}

size_t SimAdServer::stepAll() {
    size_t n = 0;
    for (size_t count = m_pending.size(); count > 0 && step(); --count) ++n;
    return n;
}

uint64_t nextPresentationId() {
    // Starts at 1, which leaves 0 free to mean that nothing was presented.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

}  // namespace platform::ads
