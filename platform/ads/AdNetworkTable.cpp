/*
 * Keeps one constant entry per simulated network and looks entries up by either of their two
 * names; the pointers handed out stay valid for the whole run.
 */
#include "platform/ads/AdNetworkTable.h"

#include "platform/ads/Admob.h"
#include "platform/ads/TopOn.h"
#include "platform/ads/UnityAds.h"

namespace platform::ads {

namespace {
template <class Network>
std::unique_ptr<SimulatedNetwork> make() {
    return std::make_unique<Network>();
}

constexpr AdNetworkInfo kNetworks[] = {
    {"TopOn", "TopOn", &make<TopOn>, 0xE67828},
    {"Admob", "Admob", &make<Admob>, 0x34A853},
    {"Unity", "Unity", &make<UnityAds>, 0x464650},
};
}  // namespace

std::span<const AdNetworkInfo> adNetworkTable() { return kNetworks; }

// The match is exact and case-sensitive: "Admob" finds its entry, "admob" gives null.
const AdNetworkInfo* findAdNetwork(const std::string& key) {
    for (const AdNetworkInfo& n : kNetworks)
        if (key == n.name || key == n.sourceKey) return &n;
    return nullptr;
}

}  // namespace platform::ads
