#pragma once
// Shown ads, drawn over the game with a close button: the window's ad
// presenter for the simulated ad networks (platform/ads/AdPresenter.h).
//
// A full-screen ad (interstitial, rewarded) covers the whole window and takes
// every press while it shows, so the game beneath hears none. Releasing a
// press on its close button closes it; a rewarded ad open for at least
// `watchSeconds` is reported completed first. A press released elsewhere on
// the ad is a click on it. A banner is a strip at the top or the bottom with
// its own close button; presses elsewhere go to the game.
//
// Two uses, chosen by whoever runs the window: interactive, it is the
// networks' presenter (nothing closes by itself); in scripted runs the
// headless presenter stays in charge and the overlay only mirrors what it
// shows (mirror()), so a run repeats exactly.
//
// Main thread only. Positions are drawable pixels, origin bottom-left.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "platform/ads/AdNetworks.h"
#include "platform/ads/AdPresenter.h"

struct ImFont;

namespace frontend {

class Signature;

class AdOverlay : public platform::ads::AdPresenter {
public:
    explicit AdOverlay(double watchSeconds) : m_watchSeconds(watchSeconds) {}

    void show(const platform::ads::AdPresentation& presentation,
              std::weak_ptr<platform::ads::AdPresentationClient> client) override;
    void hide(uint64_t id) override;

    // Draws the ads of the networks' headless presenter instead of its own
    // (no input then); asked anew for every drawing.
    void mirror(platform::ads::AdNetworks& networks) { m_mirrored = &networks; }

    // A press at `screen`: true when the overlay takes it (the game must not
    // see it). release() of a press the overlay took closes or clicks.
    bool press(engine::Vec2 screen, int width, int height);
    bool release(engine::Vec2 screen, int width, int height);
    bool coversScreen() const;
    // Drawable pixels per CSS pixel (point): close buttons are at least 48
    // of them across, as phone guidelines ask of a touch target.
    void setPixelRatio(float ratio) { m_ratio = ratio > 0 ? ratio : 1.0f; }
    static constexpr float kMinTouchPoints = 48.0f;
    // The close buttons of the ads on screen, topmost last (lo, hi corners).
    std::vector<std::pair<engine::Vec2, engine::Vec2>> closeButtons(int width, int height) const;

    // Between ImGui::NewFrame() and ImGui::Render(), over everything else.
    void draw(ImFont* font, int width, int height, float pixelsPerPoint) const;
    // Folds what draw() shows (the ads on screen; the size comes from the
    // frame) into a frame's signature (FramePainter.h).
    void sign(Signature& signature) const;
    // The caption after the ad's network name, from the string tables.
    static std::string captionOf(platform::ads::AdFormat format);

private:
    struct Entry {
        platform::ads::AdPresentation presentation;
        std::weak_ptr<platform::ads::AdPresentationClient> client;
        double shownAt = 0;  // seconds, steady clock
    };
    struct Layout {
        engine::Vec2 lo, hi;            // the ad's area
        engine::Vec2 closeLo, closeHi;  // its close button
    };
    std::vector<platform::ads::AdPresentation> onScreen() const;
    Layout layoutOf(const platform::ads::AdPresentation& p, int width, int height) const;
    const platform::ads::AdPresentation* topAt(engine::Vec2 screen, int width, int height) const;
    void close(uint64_t id);

    double m_watchSeconds;
    std::vector<Entry> m_entries;
    platform::ads::AdNetworks* m_mirrored = nullptr;
    uint64_t m_pressed = 0;  // the ad the current press began on
    bool m_pressTaken = false;
    float m_ratio = 1.0f;
};

}  // namespace frontend
