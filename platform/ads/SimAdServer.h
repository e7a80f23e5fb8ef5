#pragma once
// The simulated ad server behind each of our network client libraries.
//
// A load request gets its outcome (filled, no fill, or a network failure)
// decided when it is made, from the settings and the server's own seeded
// random sequence, and completes `loadLatencySeconds` of virtual time later,
// when advance() has moved the server's clock that far. In step mode time
// does not count: step() completes the oldest pending request, stepAll()
// every one, so a test decides exactly when each outcome arrives.
//
// Threads: main thread only. Completions run inside advance()/step() on the
// calling thread; each network then delivers its callbacks its own way.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/ads/AdPrivacy.h"

namespace platform::ads {

struct AdNetworkSettings {
    double fillRate = 1.0;            // share of requests that get an ad (0..1)
    double loadLatencySeconds = 0.05; // request to outcome, virtual seconds
    double loadFailureRate = 0.0;     // share of requests that fail outright (checked before fill)
    double showFailureRate = 0.0;     // share of shows that fail
    double rewardRate = 1.0;          // share of rewarded ads watched to the end that pay
    uint64_t seed = 1;                // the server's random sequence
    bool stepMode = false;            // outcomes only through step()/stepAll()

    // Reads the keys of one network's object ("fillRate", "loadLatency",
    // "loadFailureRate", "showFailureRate", "rewardRate", "seed", "stepMode");
    // absent keys keep their value, rates are clamped to 0..1, a negative
    // latency counts as 0. A key of the wrong type keeps its value too and
    // adds one line to `problems`, named with `prefix` ("TopOn.").
    void read(const JsonValue& object, const std::string& prefix, std::vector<std::string>& problems);
};

// What one ad request carried to the network: the device id only when the
// privacy choices allow it, and whether the ad may be personalised.
struct AdRequestRecord {
    std::string unit;
    std::optional<std::string> deviceId;
    bool personalised = false;
};

struct LoadOutcome {
    bool filled = false;
    int code = 0;           // 0 when filled
    std::string message;    // empty when filled
};

class SimAdServer {
public:
    static constexpr int kNoFillCode = 3;
    static constexpr int kNetworkErrorCode = 2;
    static constexpr const char* kNoFillMessage = "No fill";
    static constexpr const char* kNetworkErrorMessage = "Network error";
    static constexpr const char* kShowFailureMessage = "Ad failed to show";

    using Completion = std::function<void(const LoadOutcome&)>;

    explicit SimAdServer(std::string network);

    void configure(const AdNetworkSettings& settings);
    const AdNetworkSettings& settings() const { return m_settings; }
    const std::string& network() const { return m_network; }

    // The player's privacy choices, sent with every later request and show.
    void setPrivacy(const AdPrivacy& privacy);
    const AdPrivacy& privacy() const { return m_privacy; }
    // Every request made, with what it carried (tests).
    const std::vector<AdRequestRecord>& requests() const { return m_requests; }

    void requestLoad(const std::string& unit, Completion done);
    void advance(double seconds);
    bool step();
    size_t stepAll();
    size_t pendingLoads() const { return m_pending.size(); }
    bool hasTimedWork() const { return !m_settings.stepMode && !m_pending.empty(); }

    bool rollShowFailure() { return roll(m_settings.showFailureRate); }
    bool rollReward() { return roll(m_settings.rewardRate); }

    // Called (main thread) whenever timed work appears, so a driver can start
    // advancing the clock.
    void setWakeHandler(std::function<void()> wake) { m_wake = std::move(wake); }
    void wake() const {
        if (m_wake && !m_settings.stepMode) m_wake();
    }

    // Journal of every call the network's client received, for tests.
    void record(std::string call) { m_calls.push_back(std::move(call)); }
    const std::vector<std::string>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    struct Pending {
        double due;
        LoadOutcome outcome;
        Completion done;
    };
    bool roll(double rate);

    std::string m_network;
    AdNetworkSettings m_settings;
    std::mt19937_64 m_random;
    double m_now = 0;
    std::deque<Pending> m_pending;
    std::function<void()> m_wake;
    std::vector<std::string> m_calls;
    AdPrivacy m_privacy;
    std::vector<AdRequestRecord> m_requests;
};

// Presentation ids, unique per process (any thread).
uint64_t nextPresentationId();

}  // namespace platform::ads
