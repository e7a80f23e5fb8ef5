#pragma once
// Shown ads in the events file (`--events-out`): one {"kind": "ad"} line when
// a network puts an ad on screen, when the user clicks it, when it was
// watched to the end and when it closes. An ad its network withdraws
// (hide) gets no line of its own. docs/events.md lists the fields.
//
// RecordingAdPresenter wraps the presenter that really shows the ads (the
// headless one, or the window's overlay): it records each show and hands the
// wrapped presenter a client that records clicks, completions and closes
// before passing them on to the network. The Runner puts it in place
// (Runner::start, Runner::presentAds).
//
// Main thread only, like every presenter.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/ads/AdPresenter.h"

namespace adevents {

// Records one "ad" event of `event` ("show", "click", "complete", "close").
void record(const char* event, const platform::ads::AdPresentation& presentation);

class RecordingAdPresenter : public platform::ads::AdPresenter {
public:
    explicit RecordingAdPresenter(std::shared_ptr<platform::ads::AdPresenter> shows);

    void show(const platform::ads::AdPresentation& presentation,
              std::weak_ptr<platform::ads::AdPresentationClient> client) override;
    void hide(uint64_t id) override;
    void tick(double seconds) override { m_shows->tick(seconds); }
    bool hasTimedWork() const override { return m_shows->hasTimedWork(); }
    platform::ads::HeadlessAdPresenter* headless() override { return m_shows->headless(); }

    // The presenter that shows the ads.
    platform::ads::AdPresenter& shows() { return *m_shows; }
    // Recording clients still held (ads on screen).
    size_t heldClients() const { return m_clients->size(); }

    using Clients = std::map<uint64_t, std::shared_ptr<platform::ads::AdPresentationClient>>;

private:
    std::shared_ptr<platform::ads::AdPresenter> m_shows;
    // The recording clients of the ads on screen: the wrapped presenter holds
    // them weakly; each one leaves when its ad closes or is withdrawn.
    std::shared_ptr<Clients> m_clients;
};

}  // namespace adevents
