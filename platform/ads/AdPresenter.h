#pragma once
// How a shown ad reaches the screen.
//
// The simulated ad networks hand every ad they display to one presenter: the
// window's frontend draws it as an overlay with a close button; headless runs
// and tests use HeadlessAdPresenter, which closes full-screen ads after a set
// time of (virtual) seconds.
//
// Contract
// - Main thread only: show(), hide() and tick() are called there, and the
//   presenter reports back there, through the client it was given.
// - A full-screen ad (interstitial, rewarded) is reported closed exactly once,
//   unless the network withdraws it first with hide(). For a rewarded ad the
//   presenter reports "completed" before "closed" when the user watched it to
//   the end; whether that earns a reward is the network's decision.
// - A banner stays until the network hides it, or until the user closes it
//   (then the presenter reports closed).
// - The client is held weakly: a network that is gone hears nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/AdPrivacy.h"

namespace platform::ads {

enum class AdFormat { Banner, Interstitial, Rewarded };

const char* adFormatName(AdFormat format);  // "banner", "interstitial", "rewarded"

struct AdPresentation {
    AdPresentation(uint64_t id_ = 0, std::string network_ = {}, std::string unit_ = {},
                   AdFormat format_ = AdFormat::Interstitial, std::string position_ = {}, AdPrivacy privacy_ = {})
        : id(id_), network(std::move(network_)), unit(std::move(unit_)), format(format_),
          position(std::move(position_)), privacy(privacy_) {}

    uint64_t id = 0;        // unique per process
    std::string network;    // "TopOn", "Admob", "Unity"
    std::string unit;       // the network's unit or placement id
    AdFormat format = AdFormat::Interstitial;
    std::string position;   // banners: "top" or "bottom"; empty otherwise
    AdPrivacy privacy;      // the choices the network showed it under
};

// Implemented by the networks; called by the presenter on the main thread.
class AdPresentationClient {
public:
    virtual ~AdPresentationClient() = default;
    virtual void presentationClicked(uint64_t id) = 0;
    virtual void presentationCompleted(uint64_t id) = 0;  // watched to the end
    virtual void presentationClosed(uint64_t id) = 0;
};

class HeadlessAdPresenter;

class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    virtual void show(const AdPresentation& presentation, std::weak_ptr<AdPresentationClient> client) = 0;
    // The network withdraws the presentation; nothing is reported for it.
    virtual void hide(uint64_t id) = 0;
    // Virtual time for presenters that close ads by themselves.
    virtual void tick(double /*seconds*/) {}
    // True while tick() still has something to do.
    virtual bool hasTimedWork() const { return false; }
    // The headless presenter that does the showing (itself, or the one a
    // wrapper passes every call to); none for a window's presenter.
    virtual HeadlessAdPresenter* headless() { return nullptr; }
};

// Closes each full-screen ad `displaySeconds` after it was shown: completed,
// then closed. With clickEachShow, every shown ad is also clicked once, at once.
class HeadlessAdPresenter : public AdPresenter {
public:
    explicit HeadlessAdPresenter(double displaySeconds = 0.5) : m_displaySeconds(displaySeconds) {}

    void setDisplaySeconds(double seconds) { m_displaySeconds = seconds; }
    double displaySeconds() const { return m_displaySeconds; }
    void setClickEachShow(bool click) { m_clickEachShow = click; }

    void show(const AdPresentation& presentation, std::weak_ptr<AdPresentationClient> client) override;
    void hide(uint64_t id) override;
    void tick(double seconds) override;
    bool hasTimedWork() const override;
    HeadlessAdPresenter* headless() override { return this; }

    // What is on screen now, in the order shown.
    std::vector<AdPresentation> onScreen() const;
    size_t shownCount() const { return m_shownCount; }
    // The user's actions, for tests and tools.
    void click(uint64_t id);
    void finish(uint64_t id);  // watched to the end, then closed
    void close(uint64_t id);   // closed early
    void finishAll();          // every full-screen ad, as if its time ran out

private:
    struct Entry {
        AdPresentation presentation;
        std::weak_ptr<AdPresentationClient> client;
        double remaining = 0;
    };
    Entry* find(uint64_t id);
    void end(uint64_t id, bool completed);

    double m_displaySeconds;
    bool m_clickEachShow = false;
    size_t m_shownCount = 0;
    std::vector<Entry> m_entries;
};

}  // namespace platform::ads
