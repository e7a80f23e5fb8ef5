// The settings panel of the title screen on a shipped level scene: its
// switches and language keys, what they store, the texts that change at
// once, the back key, the stored values read at start, and the vibration
// pulses of a hit and a win.
#include <fstream>

#include <gtest/gtest.h>

#include "GameTestWorld.h"
#include "game/GameSettings.h"
#include "game/GameUI.h"
#include "game/PlayerControl.h"
#include "game/SettingsPanel.h"
#include "platform/Events.h"
#include "sdk/VEMULocalization.h"

namespace {

using gametest::GameTestWorld;

// Patterns are kept in call order. canVibrate() reads motor afresh on each call, so a test can
// take the motor away or bring it back while the scene is running.
struct Pulses : platform::Haptics {
    bool motor = true;
    std::vector<std::vector<int>> played;
    bool canVibrate() const override { return motor; }
    void vibrate(const std::vector<int>& pattern) override { played.push_back(pattern); }
};

struct Lines : platform::EventRecorder {
    std::vector<nlohmann::ordered_json> lines;
    void record(nlohmann::ordered_json event) override { lines.push_back(std::move(event)); }
    // Returns copies in recording order, so a result stays as it was when more events are recorded
    // or lines is cleared.
    std::vector<nlohmann::ordered_json> ofKind(const std::string& kind) const {
        std::vector<nlohmann::ordered_json> out;
        // The events are const here, so operator[] cannot add a missing key: an event recorded
        // without "kind" breaks this lookup.
        for (const auto& e : lines)
            if (e["kind"] == kind) out.push_back(e);
        return out;
    }
};

class Settings : public ::testing::Test {
protected:
    // Runs after game has been constructed, so both recorders replace whatever the current
    // services held by then. They must be in place before level1(), because the first texts line
    // is recorded as the scene starts.
    void SetUp() override {
        auto pulses = std::make_unique<Pulses>();
        // The raw pointer is taken before the move, which leaves the local empty. The services own
        // the object; the fixture only looks into it.
        m_pulses = pulses.get();
        platform::Services::current().haptics = std::move(pulses);
        auto lines = std::make_unique<Lines>();
        m_lines = lines.get();
        platform::Services::current().events = std::move(lines);
    }
    // Level 1 as shipped, on its title screen.
    void level1() {
        std::ifstream in(std::string(DOM_SOURCE_DIR) + "/assets/scenes/level01.json");
        game.instantiate(nlohmann::json::parse(in));
        // The first frame has to run before GameUI::instance can be relied on, and every test here
        // goes on to use the started interface.
        game.frames(1);
        ASSERT_TRUE(GameUI::instance);
    }
    // Queues the click by object name and runs the frame that handles it, so callers can check the
    // effect on the next line.
    void click(const std::string& button) {
        game.world().input().queueClick(button);
        game.frames(1);
    }
    // Also finds inactive objects: panelShows() depends on that to ask a closed panel for its
    // state. The helpers below use the result unchecked, so the name must exist in the scene.
    engine::GameObject* find(const std::string& name) { return game.world().find(name, true); }
    std::string label(const std::string& button) { return find(button)->getComponent<engine::UIButton>()->label; }
    std::string text(const std::string& name) { return find(name)->getComponent<engine::UIText>()->text; }
    bool panelShows() { return find("SettingsPanel")->activeSelf(); }

    GameTestWorld game{false};
    Pulses* m_pulses = nullptr;
    Lines* m_lines = nullptr;
};

TEST_F(Settings, TheSwitchesStoreTheirStateAndSoundOffReachesTheWorldAtOnce) {
    level1();
    // Settings sits beside About in About's row, neither over the other.
    const auto* about = find("About")->getComponent<engine::UIRect>();
    const auto* settings = find("Settings")->getComponent<engine::UIRect>();
    EXPECT_EQ(about->anchorMin.y, settings->anchorMin.y);
    // About ends at or before the x where Settings begins, so the two cannot overlap sideways; the
    // equal lower anchors above put them in one row.
    EXPECT_LE(about->anchorMax.x, settings->anchorMin.x);
    EXPECT_FALSE(panelShows());

    click("Settings");
    ASSERT_TRUE(panelShows());
    // Nothing has been stored yet, so these are the defaults: both switches on.
    EXPECT_EQ(label("Sound"), "Sound: on");
    EXPECT_EQ(label("Vibration"), "Vibration: on");
    EXPECT_TRUE(find("Vibration")->activeSelf());
    EXPECT_TRUE(game.world().soundOn());

    click("Sound");
    EXPECT_FALSE(game.world().soundOn());
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(game.prefs().getInt("sound", -1), 0);
    EXPECT_EQ(label("Sound"), "Sound: off");
    click("Vibration");
    EXPECT_EQ(game.prefs().getInt("vibration", -1), 0);
    EXPECT_EQ(label("Vibration"), "Vibration: off");
    click("Sound");
    EXPECT_TRUE(game.world().soundOn());
    // Switching back on writes a 1 rather than removing the key.
    EXPECT_EQ(game.prefs().getInt("sound", -1), 1);

    click("CloseSettings");
    EXPECT_FALSE(panelShows());
    // The title's own flow is untouched: Play still plays.
    click("Play");
    EXPECT_FALSE(find("TitlePanel")->activeSelf());
}

TEST_F(Settings, WithoutAMotorTheVibrationSwitchIsNotShown) {
    // Set before the level loads, so the panel opens without ever having seen a motor.
    m_pulses->motor = false;
    level1();
    click("Settings");
    EXPECT_FALSE(find("Vibration")->activeSelf());
    EXPECT_TRUE(find("Sound")->activeSelf());
    // A motor that appears later (a pad plugged in) brings the switch back.
    m_pulses->motor = true;
    // Only frames pass here, with no click and no reopening, so the open panel has to ask for the
    // motor again by itself.
    game.frames(2);
    EXPECT_TRUE(find("Vibration")->activeSelf());
}

TEST_F(Settings, TheBackKeyClosesThePanelBeforeItQuitsFromTheTitle) {
    level1();
    click("Settings");
    game.world().input().pressBackKey();
    // Each press gets its own frame. The first is used up by closing the panel, leaving the title
    // up and no quit requested; the second finds no panel open and quits.
    game.frames(1);
    EXPECT_FALSE(panelShows());
    EXPECT_FALSE(platform::Services::device().quitRequested());
    EXPECT_TRUE(find("TitlePanel")->activeSelf());
    game.world().input().pressBackKey();
    game.frames(1);
    EXPECT_TRUE(platform::Services::device().quitRequested());
}

TEST_F(Settings, ALanguageChosenSetsEveryTextAtOnceAndIsStored) {
    level1();
    click("Settings");
    click("Chinese");
    EXPECT_EQ(game.prefs().getString("language"), "zh");
    EXPECT_EQ(VEMULocalization::languageChoice(), "zh");
    // Before the next frame is drawn: the title's labels, the buttons, the
    // panel's own keys and the hidden panels' texts.
    EXPECT_EQ(text("TapToPlay"), "点击开始");
    // rfind with position 0 matches only at the start, so this checks the translated prefix and
    // leaves the number after it open.
    EXPECT_EQ(text("LevelNumber").rfind("关卡: ", 0), 0u);
    EXPECT_EQ(label("Play"), "开始");
    EXPECT_EQ(label("About"), "关于");
    EXPECT_EQ(label("Settings"), "设置");
    EXPECT_EQ(text("SettingsTitle"), "设置");
    EXPECT_EQ(label("Sound"), "声音：开");
    EXPECT_EQ(label("Next"), "下一关");
    EXPECT_EQ(text("Feedback"), "意见反馈");
    // The chosen key stands out from the other two.
    EXPECT_NE(find("Chinese")->getComponent<engine::UIButton>()->color,
              find("English")->getComponent<engine::UIButton>()->color);
    const auto texts = m_lines->ofKind("texts");
    ASSERT_EQ(texts.size(), 2u);  // at start, and after the choice
    EXPECT_EQ(texts[1]["language"], "zh");
    EXPECT_EQ(texts[1]["choice"], "zh");
    EXPECT_EQ(texts[1]["texts"]["TapToPlay"], "点击开始");

    // As the system: this test's device speaks English.
    click("SystemLanguage");
    EXPECT_EQ(game.prefs().getString("language"), "");
    EXPECT_EQ(text("TapToPlay"), "Tap to play");
    EXPECT_EQ(label("SystemLanguage"), "As the system");
    // If the click recorded nothing, back() would still be the line with choice "zh", so this also
    // proves that a new line was written.
    EXPECT_EQ(m_lines->ofKind("texts").back()["choice"], "");
}

// One stored value tried on both keys: on is the state expected of each switch, warns whether each
// key logs a warning. The monostate alternative stands for a key that is not there.
struct StoredCase {
    const char* name;
    platform::Preferences::Value stored;
    bool on;
    bool warns;
};

TEST_F(Settings, StoredSwitchesAreReadOnceAndABadValueIsOneLineAndOn) {
    const StoredCase cases[] = {
        {"absent", std::monostate{}, true, false},
        {"off", int64_t{0}, false, false},
        {"on", int64_t{1}, true, false},
        {"another integer", int64_t{7}, true, true},
        {"a text", std::string("off"), true, true},
    };
    for (const auto& c : cases) {
        // The settings keep what they first read, so without this reset the first case would
        // answer for all the later ones.
        GameSettings::resetForTests();
        game.log().clear();
        for (const char* key : {GameSettings::KEY_SOUND, GameSettings::KEY_VIBRATION}) {
            // Clears what the previous case wrote. For the absent case both get_if calls below
            // give null, so the key stays missing.
            game.prefs().remove(key);
            if (const auto* n = std::get_if<int64_t>(&c.stored)) game.prefs().setInt(key, *n);
            if (const auto* s = std::get_if<std::string>(&c.stored)) game.prefs().setString(key, *s);
        }
        EXPECT_EQ(GameSettings::soundOn(), c.on) << c.name;
        EXPECT_EQ(GameSettings::vibrationOn(), c.on) << c.name;
        EXPECT_EQ(GameSettings::soundOn(), c.on) << c.name;  // read once: no second line
        GameSettings::apply(game.world());
        EXPECT_EQ(game.world().soundOn(), c.on) << c.name;
        // With 7 stored, sound and vibration each warn once, which makes 2 lines even though sound
        // is asked for again and then applied. An absent key is also on, but logs nothing.
        EXPECT_EQ(static_cast<int>(game.log().lines().size()), c.warns ? 2 : 0) << c.name;  // one per key
        for (const auto& line : game.log().lines()) EXPECT_EQ(line.channel, platform::LogChannel::Warning) << c.name;
    }
}

TEST_F(Settings, TheFirstHitOfADominoAndTheWinArePulsesOnlyWhileVibrationIsOn) {
    for (bool on : {true, false}) {
        // Drops the vibration state remembered from the previous pass, so that the value stored
        // next is the one read.
        GameSettings::resetForTests();
        game.prefs().setInt(GameSettings::KEY_VIBRATION, on ? 1 : 0);
        m_pulses->played.clear();
        m_lines->lines.clear();
        level1();
        engine::GameObject* ball = game.world().findWithTag("Player");
        engine::GameObject& domino = game.world().createObject("D");
        domino.setTag("Dom");
        engine::Collision hit;
        hit.gameObject = &domino;
        // Three contacts with the same domino may give one hit pulse only. The collision is built
        // by hand and passed straight in, so no physics step is involved.
        for (int i = 0; i < 3; ++i) ball->getComponent<PlayerControl>()->onCollisionEnter(hit);
        GameUI::instance->LevelComplete();
        const auto events = m_lines->ofKind("vibrate");
        if (on) {
            // Order matters: the hit pattern, then the win pattern, with one event line for each.
            EXPECT_EQ(m_pulses->played, (std::vector<std::vector<int>>{GameSettings::patternOf(GameSettings::Pulse::Hit),
                                                                       GameSettings::patternOf(GameSettings::Pulse::Win)}));
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0]["pulse"], "hit");
            EXPECT_EQ(events[1]["pulse"], "win");
        } else {
            EXPECT_TRUE(m_pulses->played.empty());
            EXPECT_TRUE(events.empty());
        }
        // The roots are collected first because destroying objects while walking the world's list
        // would change it underfoot. Emptying the world lets the second pass load the level again
        // without a leftover "Player" being found.
        std::vector<engine::GameObject*> roots;
        for (engine::GameObject* o : game.world().objects())
            if (!o->transform().parent()) roots.push_back(o);
        for (engine::GameObject* o : roots) game.world().destroyImmediate(*o);
    }
}

}  // namespace
