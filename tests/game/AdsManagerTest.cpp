// The bootstrap object: the first one survives scene loads, later copies
// remove their object at once, and every one of them starts the SDK.
#include "tests/sdk/policy/PolicyFixture.h"

#include <filesystem>
#include <string>

#include "engine/Scene.h"
#include "engine/World.h"
#include "game/AdsManager.h"
#include "game/GameComponents.h"

namespace policytest {
namespace {

class AdsManagerTest : public PolicyTest {
protected:
    AdsManagerTest() {
        engine::registerEngineComponents(registry);
        registerGameComponents(registry);
        world.setRegistry(registry);
        // Build index 0 holds the bootstrap object; 1 is an empty level.
        writeFile(root / "scenes" / "start.json",
                  R"({"name":"start","objects":[{"name":"AdsManager","components":[{"type":"AdsManager"}]},)"
                  R"({"name":"Other"}]})");
        writeFile(root / "scenes" / "level.json", R"({"name":"level01","objects":[{"name":"Level"}]})");
        engine::BuildOrder order;
        order.setScenes({(root / "scenes" / "start.json").string(), (root / "scenes" / "level.json").string()});
        world.setBuildOrder(order);
    }

    int initLines() const {
        int n = 0;
        for (const auto& t : texts()) n += t == "VEMUMSG VEMUManager adver VEMUManager init";
        return n;
    }

    engine::ComponentRegistry registry;
    engine::World world;
};

TEST_F(AdsManagerTest, LoadingTheStartSceneAgainLeavesOneAliveAndKeepsTheFirst) {
    ASSERT_TRUE(world.loadSceneNow(0));
    AdsManager* first = AdsManager::instance.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->gameObject().keptAcrossLoads());
    EXPECT_TRUE(VEMUManager::m_ifInit);
    EXPECT_EQ(VEMUUtil::AppRunCount(), 1);

    ASSERT_TRUE(world.loadSceneNow(1));
    ASSERT_TRUE(world.loadSceneNow(0));

    EXPECT_EQ(world.findComponents<AdsManager>(true).size(), 1u);
    EXPECT_EQ(AdsManager::instance.get(), first);
    // The copy was gone before the scene finished loading, the rest of its scene stayed.
    EXPECT_NE(world.find("Other"), nullptr);
    // Each copy called init; the second call did nothing.
    EXPECT_EQ(initLines(), 2);
    EXPECT_EQ(VEMUUtil::AppRunCount(), 1);
}

TEST_F(AdsManagerTest, CopyMadeInCodeIsDestroyedImmediately) {
    engine::GameObject& a = world.createObject("A");
    a.addComponent<AdsManager>();
    engine::GameObject& b = world.createObject("B");
    engine::Ref<engine::GameObject> copy(&b);
    b.addComponent<AdsManager>();
    EXPECT_FALSE(copy);  // gone at once, not at the end of the frame
    EXPECT_EQ(AdsManager::instance.get(), a.getComponent<AdsManager>());
    EXPECT_EQ(initLines(), 2);
}

}  // namespace
}  // namespace policytest
