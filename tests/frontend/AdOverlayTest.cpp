/*
 * Checks how the ad overlay captions ads, which presses it takes from the game, and what it
 * reports when an ad is clicked or closed. Apart from the caption test, each test shows an ad with
 * a recording client, sends press and release pairs at screen points, and compares the recorded
 * calls in order. The value given to the overlay's constructor decides the rewarded case: with 0.0
 * an ad closed at once counts as completed, with 3600.0 it does not. The caption test instead
 * installs its own platform services and resets the process state around them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/AdOverlay.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/ProcessState.h"
#include "platform/Services.h"

namespace {

using platform::ads::AdFormat;

// Writes every report as text into one list, so a single comparison checks the kind, the ad's id,
// the order and that nothing else was reported.
class Client : public platform::ads::AdPresentationClient {
public:
    void presentationClicked(uint64_t id) override { calls.push_back("clicked " + std::to_string(id)); }
    void presentationCompleted(uint64_t id) override { calls.push_back("completed " + std::to_string(id)); }
    void presentationClosed(uint64_t id) override { calls.push_back("closed " + std::to_string(id)); }
    std::vector<std::string> calls;
};

constexpr int kW = 1280, kH = 720;
// Y counts upwards, as the bottom banner pressed at y 20 shows, so this point (1220, 660) is near
// the top right corner.
const engine::Vec2 kCloseCorner{kW - 60, kH - 60};  // inside the full-screen close button
const engine::Vec2 kMiddle{640, 360};

// The captions under each ad's network name come from the game's string
// table, in the device's language.
TEST(AdOverlayTest, CaptionsAreTheTablesTextsInTheDevicesLanguage) {
    for (const auto& [language, rewarded] : {std::pair{"en", "Rewarded video"}, std::pair{"zh", "激励视频"}}) {
        auto set = std::make_unique<platform::ServiceSet>();
        set->log = std::make_unique<platform::Log>();
        set->files = std::make_unique<platform::DesktopFiles>(std::string(DOM_SOURCE_DIR) + "/assets",
                                                              ::testing::TempDir());
        set->device = std::make_unique<platform::DesktopDevice>(language);
        platform::ScopedServices services(std::move(set));
        // Reset after the new services are in place, so that nothing kept from the previous
        // language's pass can answer for this one.
        platform::ProcessState::resetAll();
        EXPECT_EQ(frontend::AdOverlay::captionOf(AdFormat::Rewarded), rewarded);
        for (AdFormat format : {AdFormat::Banner, AdFormat::Interstitial}) {
            const std::string caption = frontend::AdOverlay::captionOf(format);
            EXPECT_NE(caption, platform::ads::adFormatName(format)) << language;
            // True for exactly one language: an English caption must hold a lowercase ASCII letter
            // and a Chinese one must not. The bytes of Chinese characters in UTF-8 are all 0x80 or
            // above, so none can match a letter by accident.
            EXPECT_EQ(caption.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos, language == std::string("zh"))
                << language << ": " << caption;
        }
    }
    // The last pass's services are gone by now; this keeps its Chinese state from reaching later
    // tests.
    platform::ProcessState::resetAll();
}

TEST(AdOverlayTest, AFullScreenAdTakesEveryPressAndClosesFromItsButton) {
    auto client = std::make_shared<Client>();
    frontend::AdOverlay overlay(0.0);
    overlay.show({1, "Admob", "unit-1", AdFormat::Rewarded, {}}, client);
    EXPECT_TRUE(overlay.coversScreen());

    EXPECT_TRUE(overlay.press(kMiddle, kW, kH));
    EXPECT_TRUE(overlay.release(kMiddle, kW, kH));
    EXPECT_TRUE(overlay.press(kCloseCorner, kW, kH));
    EXPECT_TRUE(overlay.release(kCloseCorner, kW, kH));
    // The press in the middle gives the click. The close button gives the other two, with
    // completion reported before the close.
    EXPECT_EQ(client->calls, (std::vector<std::string>{"clicked 1", "completed 1", "closed 1"}));
    EXPECT_FALSE(overlay.coversScreen());
    EXPECT_FALSE(overlay.press(kMiddle, kW, kH)) << "the game gets presses again";
}

// The same close as in the test above, but with 3600.0 in place of 0.0, must report the close
// alone.
TEST(AdOverlayTest, ARewardedAdClosedEarlyIsNotCompletedAndABannerLeavesTheRestToTheGame) {
    auto client = std::make_shared<Client>();
    frontend::AdOverlay overlay(3600.0);
    overlay.show({2, "TopOn", "unit-2", AdFormat::Rewarded, {}}, client);
    overlay.press(kCloseCorner, kW, kH);
    overlay.release(kCloseCorner, kW, kH);
    EXPECT_EQ(client->calls, (std::vector<std::string>{"closed 2"}));

    // Emptied so that the last comparison sees only the banner's reports.
    client->calls.clear();
    overlay.show({3, "Unity", "banner", AdFormat::Banner, "bottom"}, client);
    EXPECT_FALSE(overlay.coversScreen());
    EXPECT_FALSE(overlay.press(kMiddle, kW, kH));
    // This point is on the banner but off its close button, so it counts as a click and the banner
    // stays up.
    EXPECT_TRUE(overlay.press({300, 20}, kW, kH));
    EXPECT_TRUE(overlay.release({300, 20}, kW, kH));
    // Withdrawn by the network: gone without a report.
    overlay.hide(3);
    EXPECT_FALSE(overlay.press({300, 20}, kW, kH));
    // Still only the click: neither hide() nor the press after it added a report.
    EXPECT_EQ(client->calls, (std::vector<std::string>{"clicked 3"}));
}

// On a phone's screen each close button is a touch target of at least 48 CSS
// pixels, inside the drawable area (which the page keeps inside the safe area).
TEST(AdOverlayTest, CloseButtonsAreAtLeast48CssPixelsAndOnScreenAtEveryPixelRatio) {
    struct Phone {
        int width, height;
        float ratio;
    };
    // Sizes are in device pixels. At ratio 3 the 48 CSS pixels are 144 device pixels, at ratio 2
    // they are 96. The third phone is the first one turned to landscape.
    for (const Phone phone : {Phone{1170, 2532, 3.0f}, Phone{720, 1280, 2.0f}, Phone{2532, 1170, 3.0f}}) {
        for (const auto& [format, position] :
             {std::pair{AdFormat::Interstitial, ""}, std::pair{AdFormat::Banner, "bottom"},
              std::pair{AdFormat::Banner, "top"}}) {
            auto client = std::make_shared<Client>();
            frontend::AdOverlay overlay(0.0);
            // Set before the buttons are asked for, because their size in device pixels depends on
            // it.
            overlay.setPixelRatio(phone.ratio);
            overlay.show({1, "Admob", "unit-1", format, position}, client);
            const auto buttons = overlay.closeButtons(phone.width, phone.height);
            // Stops here if there is no button, since the next line reads the first entry.
            ASSERT_EQ(buttons.size(), 1u);
            // The two corners of the button, lowest and highest x and y, in device pixels.
            const auto [lo, hi] = buttons[0];
            const std::string where = std::to_string(phone.width) + "x" + std::to_string(phone.height) + " " +
                                      platform::ads::adFormatName(format) + " " + position;
            EXPECT_GE((hi.x - lo.x) / phone.ratio, 48.0f) << where;
            EXPECT_GE((hi.y - lo.y) / phone.ratio, 48.0f) << where;
            EXPECT_GE(lo.x, 0.0f) << where;
            EXPECT_GE(lo.y, 0.0f) << where;
            EXPECT_LE(hi.x, static_cast<float>(phone.width)) << where;
            EXPECT_LE(hi.y, static_cast<float>(phone.height)) << where;
            // Its middle closes the ad.
            const engine::Vec2 middle{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
            EXPECT_TRUE(overlay.press(middle, phone.width, phone.height)) << where;
            EXPECT_TRUE(overlay.release(middle, phone.width, phone.height)) << where;
            // The button lies on the ad, yet pressing it must not count as a click. No completion
            // is expected either, as neither format here is rewarded.
            EXPECT_EQ(client->calls, (std::vector<std::string>{"closed 1"})) << where;
        }
    }
}

}  // namespace
