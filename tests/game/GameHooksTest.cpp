// The level flow's SDK hooks: localized labels and the level start report
// when a level scene's GameUI starts, the win and loss reports at the end of
// LevelComplete and LevelFail, with their analytics parameter texts.
#include "tests/sdk/policy/PolicyFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "game/AudiSource.h"
#include "game/GameComponents.h"
#include "game/GameUI.h"
#include "tests/sdk/policy/FakeController.h"

namespace policytest {
namespace {

// Both panels start inactive, so a panel found active later was shown by the win or loss path. The
// refs of GameUI have to match the object names below them, and label() looks the texts up by the
// same names.
const std::string kLevelScene = R"({"name":"level03","objects":[
  {"name":"UI","components":[{"type":"GameUI",
     "LevelCompletePanel":{"ref":"LC"},"LevelFailPanel":{"ref":"LF"},
     "levelNumber":{"ref":"LevelNumber"},"m_title":{"ref":"Title"},"m_LC":{"ref":"LCText"},
     "m_LF":{"ref":"LFText"},"m_tapPlay":{"ref":"Tap"}}]},
  {"name":"LevelNumber","components":[{"type":"UIText"}]},
  {"name":"Title","components":[{"type":"UIText"}]},
  {"name":"LCText","components":[{"type":"UIText"}]},
  {"name":"LFText","components":[{"type":"UIText"}]},
  {"name":"Tap","components":[{"type":"UIText"}]},
  {"name":"LC","active":false},
  {"name":"LF","active":false},
  {"name":"Audio","components":[{"type":"AudioSource"},{"type":"AudiSource","fail":"fail","complete":"complete"}]}
]})";

// The placement name has to equal the one the fixture passes to getPlacement(), because the fake
// controller is attached there.
const std::string kAdConfig =
    R"({"vendorList":[],"placeList":[{"name":"levelend_it","type":"Interstitial","launchTime":0,"show":true}]})";

// Remembers how many native calls had been made when each sound started.
class SoundWatch : public engine::WorldObserver {
public:
    explicit SoundWatch(const platform::RecordingNativeBridge& native) : m_native(native) {}
    void onSoundPlayed(const std::string& clip, engine::GameObject&) override {
        // The size is copied at the moment of the sound. After calls.clear(), a stored 0 therefore
        // proves that the sound came before every native call of the step under test.
        sounds.push_back({clip, m_native.calls.size()});
    }
    struct Sound {
        std::string clip;
        size_t callsBefore;
    };
    std::vector<Sound> sounds;

private:
    // Held by reference, so the count is live; the bridge comes from the base fixture and outlives
    // this member.
    const platform::RecordingNativeBridge& m_native;
};

class GameHooksTest : public PolicyTest {
protected:
    // The order matters: component types are registered before a scene needs them, and the scene
    // and both config files are on disk before the load and VEMUManager::init() that use them.
    GameHooksTest() : watch(*native) {
        engine::registerEngineComponents(registry);
        registerGameComponents(registry);
        world.setRegistry(registry);
        world.addObserver(&watch);
        writeFile(root / "scenes" / "level.json", kLevelScene);
        engine::BuildOrder order;
        // Four entries of the same file make indices 0 to 3 valid, so loadSceneNow(3) has a scene
        // to load.
        order.setScenes(std::vector<std::string>(4, (root / "scenes" / "level.json").string()));
        world.setBuildOrder(order);

        writeStreaming("gbcfg.json", R"({"appname":"Hooks","channel":"test"})");
        writeStreaming("adcfg.json", kAdConfig);
        EXPECT_TRUE(VEMUManager::init());
        auto owned = std::make_unique<FakeController>();
        fake = owned.get();
        // Ownership moves to the placement here; fake stays a plain pointer into it and must not
        // be deleted.
        VEMUManager::m_adManager->getPlacement(std::string("levelend_it"))->appendController(std::move(owned));
    }
    // Members are destroyed in reverse order, watch before world, so without this call the world
    // would still hold a pointer to a dead observer.
    ~GameHooksTest() override {
        world.removeObserver(&watch);
    }

    // Loads level 3 and runs its first frame (GameUI starts there).
    void startLevel3() {
        ASSERT_TRUE(world.loadSceneNow(3));
        // Drops whatever the load itself recorded, so a test sees only the calls of the first
        // frame.
        native->calls.clear();
        world.frame(1.0f / 60);
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on.
        ASSERT_NE(GameUI::instance.get(), nullptr);
    }
    std::string label(const char* name) const {
        return world.find(name)->getComponent<engine::UIText>()->text;
    }

    engine::ComponentRegistry registry;
    engine::World world;
    SoundWatch watch;
    FakeController* fake = nullptr;
};

// Pairs are joined by "|" and key and value by a comma. The tests below expect game_status 0 for a
// start, 1 for a win and -1 for a loss.
const std::string kEnter = "reporter,unity|game_level,3|game_status,0|game_duration,0|game_user_level,0";

TEST_F(GameHooksTest, LevelStartShowsLabelsAndReportsTheStart) {
    startLevel3();
    // No string tables in this folder: each label shows its text id.
    EXPECT_EQ(label("LevelNumber"), "level: 3");
    EXPECT_EQ(label("Title"), "appname");
    EXPECT_EQ(label("LCText"), "levelcomp");
    EXPECT_EQ(label("LFText"), "opps");
    EXPECT_EQ(label("Tap"), "taptoplay");

    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0].name, "um_plus_game_level");
    EXPECT_EQ(events()[0].params, kEnter);
    EXPECT_EQ(events()[1].name, "level3_enter");
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver levelstart level 3"));
}

TEST_F(GameHooksTest, WinReportsTheResultThenConsultsThePolicyAfterThePanelShows) {
    startLevel3();
    // Removes the start report, so events()[0] below is the first event of the win.
    native->calls.clear();
    bool panelShownAtAdShow = false;
    // Runs inside LevelComplete(), when the controller is shown. The check relies on find() giving
    // null while LC is inactive.
    fake->onShow = [&] { panelShownAtAdShow = world.find("LC") != nullptr; };

    // The manual clock moves 5.0 seconds after the start, which the report gives in milliseconds:
    // 5000.
    clock->advance(5.0);
    GameUI::instance->LevelComplete();

    std::vector<std::string> names;
    for (const auto& e : events()) names.push_back(e.name);
    // The whole list is compared, so an extra, missing or reordered event fails: both result
    // reports first, then the three events of the ad.
    EXPECT_EQ(names, (std::vector<std::string>{"um_plus_game_level", "level3_success", "iner_arrive",
                                               "ADSHOW_levelend_it_show", "iner_trigger"}));
    EXPECT_EQ(events()[0].params, "reporter,unity|game_level,3|game_status,1|game_duration,5000|game_user_level,0");
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver levelsuccess level 3 duration 5000 ifShowAd True"));
    EXPECT_EQ(fake->shows, 1);
    EXPECT_TRUE(panelShownAtAdShow);
    EXPECT_EQ(fake->lastHost.get(), &GameUI::instance->gameObject());
}

TEST_F(GameHooksTest, LossReportsMinusOneAfterTheFailSoundAndShowsNoAd) {
    startLevel3();
    native->calls.clear();
    // Leaves the fail sound as the only entry, which the size check and sounds[0] depend on.
    watch.sounds.clear();
    clock->advance(2.0);
    GameUI::instance->LevelFail();

    std::vector<std::string> names;
    for (const auto& e : events()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"um_plus_game_level", "level3_fail"}));
    EXPECT_EQ(events()[0].params, "reporter,unity|game_level,3|game_status,-1|game_duration,2000|game_user_level,0");
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver levelfailure level 3 duration 2000 ifShowAd False"));
    ASSERT_EQ(watch.sounds.size(), 1u);
    EXPECT_EQ(watch.sounds[0].clip, "fail");
    EXPECT_EQ(watch.sounds[0].callsBefore, 0u);  // the sound started before any report
    EXPECT_EQ(fake->shows, 0);
}

TEST_F(GameHooksTest, EveryLoadOfALevelReportsANewStart) {
    startLevel3();
    // The calls are not cleared between the two loads, so the enter events of both remain: 1 + 1 =
    // 2.
    ASSERT_TRUE(world.loadSceneNow(3));
    world.frame(1.0f / 60);
    int enters = 0;
    // The comparison is evaluated before the addition and counts as 0 or 1.
    for (const auto& e : events()) enters += e.name == "level3_enter";
    EXPECT_EQ(enters, 2);
}

}  // namespace
}  // namespace policytest
