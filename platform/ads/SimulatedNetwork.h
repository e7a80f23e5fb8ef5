#pragma once
#include <memory>

#include "platform/ads/AdPresenter.h"
#include "platform/ads/SimAdServer.h"

namespace platform::ads {

// What the process's set of networks needs of every simulated client library.
// Main thread, except waitIdle().
class SimulatedNetwork {
public:
    virtual ~SimulatedNetwork() = default;
    virtual SimAdServer& server() = 0;
    virtual void setPresenter(std::shared_ptr<AdPresenter> presenter) = 0;
    // Blocks until the network's own callback thread, if it has one, has
    // delivered everything posted so far.
    virtual void waitIdle() {}
};

}  // namespace platform::ads
