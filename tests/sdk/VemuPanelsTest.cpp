/*
 * Drives the about panel and its share button through a real scene: components are registered,
 * string tables written, the scene built, and buttons clicked. The results are read from the
 * labels, the addresses the device was asked to open and the recorded native calls. load() has to
 * run before anything uses the panel pointer, and a test that needs another language sets it
 * before load(), because the labels are filled then. Texts and addresses set on the panel decide
 * what a later click does.
 */
#include "SdkFixture.h"

#include "engine/UI.h"
#include "sdk/SdkComponents.h"
#include "sdk/VEMUManager.h"
#include "sdk/VemuAbout.h"
#include "sdk/VemuShare.h"

using namespace sdktest;

namespace {

// A small about panel as a scene file would hold it: its buttons and labels
// are children of the panel; "ExtraClose" reaches the panel through a
// persistent onClick call of the scene.
const char* kAboutScene = R"({"name": "about", "objects": [
  {"name": "AboutPanel", "components": [
     {"type": "UIPanel"},
     {"type": "VemuAbout",
      "shareButton": {"ref": "ShareButton"}, "privacyButton": {"ref": "PrivacyButton"},
      "feedbackButton": {"ref": "FeedbackButton"}, "closeButton": {"ref": "CloseButton"},
      "appNameText": {"ref": "AppName"}, "appVersionText": {"ref": "AppVersion"}}],
   "children": [
     {"name": "AppName", "components": [{"type": "UIText"}]},
     {"name": "AppVersion", "components": [{"type": "UIText"}]},
     {"name": "PrivacyButton", "components": [{"type": "UIButton"}],
      "children": [{"name": "PrivacyLabel", "components": [{"type": "UIText"}]}]},
     {"name": "FeedbackButton", "components": [{"type": "UIButton"}, {"type": "UIText"}]},
     {"name": "CloseButton", "components": [{"type": "UIButton"}]},
     {"name": "ShareButton", "components": [{"type": "UIButton"}, {"type": "VemuShare"}]}]},
  {"name": "ExtraClose", "components": [{"type": "UIButton", "onClick": [
     {"target": {"ref": "AboutPanel"}, "component": "VemuAbout", "method": "onCloseClicked"}]}]}
]})";

class VemuPanelsTest : public SdkTest {
protected:
    VemuPanelsTest() {
        // The scene names its components by text, so both the engine's and the SDK's types must be
        // known before a scene is built.
        engine::registerEngineComponents(registry);
        registerSdkComponents(registry);
        world.setRegistry(registry);
        // Both tables define "appname" with different texts. The panel test expects the one from
        // string.txt, so a lookup in the wrong table would show the other name.
        writeResource("localizations/vemustring.txt",
                      "appname|Game|游戏\nPrivacy|Privacy Policy|隐私政策\nFeedback|Feedback|意见反馈\n");
        writeResource("localizations/string.txt", "appname|Dominoes|多米诺骨牌\n");
    }

    void load() {
        const platform::Status built = world.instantiateScene(engine::SceneJson::parse(kAboutScene));
        ASSERT_TRUE(built) << built.error();
        // Lets one frame pass, so that the components are set up before a test reads labels or
        // clicks.
        world.frame(0.016f);
        about = world.findComponent<VemuAbout>();
        // Leaves only load() on failure; the test that called it goes on.
        ASSERT_NE(about, nullptr);
    }
    std::string label(const std::string& object) {
        // The second argument makes find return hidden objects as well, which the test with the
        // hidden share button depends on.
        return world.find(object, true)->getComponent<engine::UIText>()->text;
    }
    // Copies the matching calls, so a test can count one method without minding others that were
    // recorded.
    std::vector<platform::RecordingNativeBridge::Call> callsOf(const std::string& method) {
        std::vector<platform::RecordingNativeBridge::Call> out;
        for (const auto& c : native->calls)
            if (c.method == method) out.push_back(c);
        return out;
    }

    // Declared before the world, so it is destroyed after the world that was given it.
    engine::ComponentRegistry registry;
    engine::World world;
    // Owned by the world and set by load(). It must not be used once the component has been
    // destroyed.
    VemuAbout* about = nullptr;
};

TEST_F(VemuPanelsTest, PanelShowsLocalizedLabelsAndTheVersion) {
    // Has to come before load(): the labels take their language when the panel is set up.
    device->language = "Chinese";
    load();
    EXPECT_EQ(label("AppName"), "多米诺骨牌");
    EXPECT_EQ(label("AppVersion"), "1.2.3");
    // The privacy label sits on a child of its button, while the feedback label is on the button
    // object itself; the panel must find both.
    EXPECT_EQ(label("PrivacyLabel"), "隐私政策");
    EXPECT_EQ(label("FeedbackButton"), "意见反馈");
}

TEST_F(VemuPanelsTest, PrivacyOpensOnlyAnAddressThatWasSet) {
    load();
    // The click reaches the button, but with no address set there is nothing to open.
    EXPECT_TRUE(world.clickButton("PrivacyButton"));
    EXPECT_TRUE(device->openedUrls.empty());

    about->setAboutParam(std::string("S"), std::string("B"), std::string("https://example.com/privacy"),
                         std::string("bbs1"));
    // A none address or bbs keeps the earlier value, so the click below still opens the address
    // from the first call.
    about->setAboutParam(std::string("S"), std::string("B"), std::nullopt, std::nullopt);
    EXPECT_EQ(about->m_bbs, "bbs1");
    world.clickButton("PrivacyButton");
    EXPECT_EQ(device->openedUrls, (std::vector<std::string>{"https://example.com/privacy"}));
    EXPECT_TRUE(native->calls.empty());
}

TEST_F(VemuPanelsTest, PrivacyRefusesAddressesThatAreNotHttp) {
    load();
    // Each of these, the empty text included, is refused with one warning and nothing is opened,
    // which gives the 4 warnings counted at the end.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "intent://x", ""}) {
        about->setAboutParam(std::nullopt, std::nullopt, std::string(url), std::nullopt);
        world.clickButton("PrivacyButton");
    }
    // The scheme is matched without regard to case, and the address is opened exactly as it was
    // written.
    about->setAboutParam(std::nullopt, std::nullopt, std::string("HTTP://example.com"), std::nullopt);
    world.clickButton("PrivacyButton");
    EXPECT_EQ(device->openedUrls, (std::vector<std::string>{"HTTP://example.com"}));
    EXPECT_EQ(texts(platform::LogChannel::Warning).size(), 4u);
}

TEST_F(VemuPanelsTest, ShareButtonSharesTheTextsSetOnThePanel) {
    load();
    about->setAboutParam(std::string("Try this"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(world.clickButton("ShareButton"));
    auto shares = callsOf("shareString");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].className, "com.dravix.olumen.DRXInterfManager");
    // The panel passes its texts on to the share button. The body was never given, so it arrives
    // as null and not as empty text.
    EXPECT_EQ(argTexts(shares[0].args), (std::vector<std::string>{"null", "Try this", "null"}));
    EXPECT_EQ(texts().back(), "VEMUMSG VEMUManager adver shareString subject Try this body ");
}

TEST_F(VemuPanelsTest, AbsentSubjectHidesTheShareButton) {
    load();
    // A body is given, so the missing subject alone is what hides the button.
    about->setAboutParam(std::nullopt, std::string("body"), std::nullopt, std::nullopt);
    EXPECT_FALSE(world.find("ShareButton", true)->activeSelf());
    // A click on a hidden button reports false and does not reach its listener.
    EXPECT_FALSE(world.clickButton("ShareButton"));
    EXPECT_TRUE(native->calls.empty());
}

TEST_F(VemuPanelsTest, FeedbackMailsTheSupportAddressWithTheLocalizedSubjectAndTheGamesIdentity) {
    device->language = "Chinese";
    load();
    world.clickButton("FeedbackButton");
    auto mails = callsOf("mailString");
    ASSERT_EQ(mails.size(), 1u);
    // The body is put together from the localized app name, the version and the package id in
    // brackets. The subject is the same localized text that the button shows.
    EXPECT_EQ(argTexts(mails[0].args), (std::vector<std::string>{"null", VEMUManager::feedbackMailAddress(), "意见反馈",
                                                                 "多米诺骨牌 1.2.3 (com.example.app)"}));
}

TEST_F(VemuPanelsTest, CloseHidesThePanelAndReopeningKeepsItsLabelsAndWiring) {
    load();
    auto* panel = world.find("AboutPanel");
    // Changed after setup, so the text survives only if the panel does not fill its labels again
    // when it is shown.
    world.find("AppName")->getComponent<engine::UIText>()->text = "set by the game";
    EXPECT_TRUE(world.clickButton("CloseButton"));
    EXPECT_FALSE(panel->activeSelf());

    panel->setActive(true);
    world.frame(0.016f);
    EXPECT_EQ(label("AppName"), "set by the game");
    world.clickButton("FeedbackButton");
    // If showing the panel added the listeners a second time, one click would send two mails.
    EXPECT_EQ(callsOf("mailString").size(), 1u) << "listeners registered twice";

    // This button lies outside the panel and closes it through the call stored in the scene, not
    // through a listener the panel adds.
    EXPECT_TRUE(world.clickButton("ExtraClose"));
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(VemuPanelsTest, ButtonsDoNothingOnceThePanelIsGone) {
    load();
    about->setAboutParam(std::nullopt, std::nullopt, std::string("https://example.com"), std::nullopt);
    // Removes only the component; the buttons stay and can still be clicked. The frame after it
    // lets the removal finish, and the listeners must then notice that the panel is gone.
    world.destroy(*about);
    world.frame(0.016f);
    world.clickButton("PrivacyButton");
    world.clickButton("FeedbackButton");
    EXPECT_TRUE(device->openedUrls.empty());
    EXPECT_TRUE(native->calls.empty());
}

TEST_F(VemuPanelsTest, ShareInfoKeepsAbsentValues) {
    load();
    auto* share = world.find("ShareButton")->getComponent<VemuShare>();
    share->setShareInfo(std::string("s"), std::string("b"));
    // None replaces the earlier texts here, unlike the address on the about panel. Set this way
    // the button also stays visible, and the click sends nulls.
    share->setShareInfo(std::nullopt, std::nullopt);
    world.clickButton("ShareButton");
    auto shares = callsOf("shareString");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(argTexts(shares[0].args), (std::vector<std::string>{"null", "null", "null"}));
}

}  // namespace
