#pragma once
// The SDK's side of the simulated ad networks.
//
// prepare() (run when the ad manager is made) reads the networks' settings
// file "ad_networks.json" from the data folder, makes the "Unity" library
// post its callbacks to the engine's main-thread queue, and drives the
// networks' virtual time from the engine's frames: while a network has timed
// work, a pump posted to the main-thread queue advances every network and
// the headless presenter by the platform clock's monotonic time that passed
// since the last frame (virtual time in headless runs), then posts itself
// again for the next frame.
//
// The networks' callback threads hand their work over at the start of every
// drain of the main-thread queue (MainThreadQueue::addHandOver), so a network
// event that is due reaches the SDK in the next frame, before its updates.
//
// toMainThread() is the one door by which a network event reaches a
// controller: engine::MainThreadQueue::global().post().
#include <functional>

#include "platform/ads/AdNetworks.h"
#include "sdk/VEMUPrivacy.h"

class AdvertNetworks {
public:
    static platform::ads::AdNetworks& hub() { return platform::ads::AdNetworks::global(); }
    static void prepare();
    static void toMainThread(std::function<void()> work);
    // Hands the player's privacy choices to every network (prepare() hands
    // the stored ones, before any network starts).
    static void applyPrivacy(const VEMUPrivacy& privacy);
    // Fresh networks and pump (tests). Networks start in step mode when asked.
    static void resetForTests(bool stepMode);
};
