#pragma once
// Shown ads in the events file (`--events-out`): one {"kind": "ad"} line when
// a network puts an ad on screen, when the user clicks it, when it was
// watched to the end and when it closes. An ad its network withdraws
// (hide) gets no line of its own. docs/events.md lists the fields.
//
// RecordingAdPresenter is the headless presenter (ads close by themselves
// after the set time) with the recording added; install() makes it the
// networks' presenter unless another kind of presenter (the window's
// overlay) is already in place. wrapClient() gives any presenter the same
// recording of clicks and closes.
//
// Main thread only, like every presenter.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/ads/AdPresenter.h"

namespace adevents {

// Records one "ad" event of `event` ("show", "click", "complete", "close").
void record(const char* event, const platform::ads::AdPresentation& presentation);

// A client that records clicks and closes of `presentation`, then passes
// them on to `client` (if it is still there).
std::shared_ptr<platform::ads::AdPresentationClient> wrapClient(
    const platform::ads::AdPresentation& presentation, std::weak_ptr<platform::ads::AdPresentationClient> client);

class RecordingAdPresenter : public platform::ads::HeadlessAdPresenter {
public:
    using HeadlessAdPresenter::HeadlessAdPresenter;

    void show(const platform::ads::AdPresentation& presentation,
              std::weak_ptr<platform::ads::AdPresentationClient> client) override;
    void hide(uint64_t id) override;

    // Makes a RecordingAdPresenter (with the networks' display settings) the
    // presenter of the process's networks while the headless one is in place.
    static void install();

private:
    // The recording clients of the ads on screen (the base holds them weakly).
    std::map<uint64_t, std::shared_ptr<platform::ads::AdPresentationClient>> m_clients;
};

}  // namespace adevents
