#pragma once
// The ad networks of the simulation, in one table: what each is called, the
// source key the ad configuration names it by, how to make its simulated
// client library, and the accent colour the ad overlay draws its ads with.
// AdNetworks makes one of each, in table order; the SDK registers a
// controller family against each source key (sdk/advertisement/
// AdvertControllerFamily.h). docs/ARCHITECTURE.md lists what adding a
// network touches.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/ads/SimulatedNetwork.h"

namespace platform::ads {

struct AdNetworkInfo {
    const char* name;       // the settings file's key and every shown ad's "network"
    const char* sourceKey;  // the ad configuration's vendor "name" and unit "source"
    std::unique_ptr<SimulatedNetwork> (*make)();
    uint32_t colour;  // 0xRRGGBB
};

std::span<const AdNetworkInfo> adNetworkTable();
// The entry whose name or source key is `key`; none for another text.
const AdNetworkInfo* findAdNetwork(const std::string& key);

}  // namespace platform::ads
