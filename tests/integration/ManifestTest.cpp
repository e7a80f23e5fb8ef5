// The difficulty curve as the generated manifest lists it, and the manifest
// against the scene files it describes.
#include <fstream>
#include <map>
#include <sstream>

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/GameUI.h"
#include "tests/support/JsonFile.h"

namespace {

using nlohmann::json;

// The trailing slash has to stay: the tests append bare file names such as "build.json" straight
// to it.
const std::string kScenes = std::string(DOM_SOURCE_DIR) + "/assets/scenes/";

class Manifest : public ::testing::Test {
protected:
    void SetUp() override {
        const json manifest = testsupport::readJsonFile(kScenes + "manifest.json");
        // A fatal failure here makes gtest skip the test body, so no test runs on an empty map.
        ASSERT_TRUE(manifest.is_object() && manifest.contains("levels"));
        // Keyed by level number, so iteration is in level order whatever the file's order. An
        // entry that repeats a number replaces the earlier one, which leaves the map one short of
        // the manifest's list.
        for (const json& e : manifest["levels"]) levels[e["level"].get<int>()] = e;
    }
    // The first level with a feature, or 0 when none has it.
    int firstWith(const std::function<bool(const json&)>& has) {
        // The map is sorted by level, so the first match is the lowest one.
        for (auto& [n, e] : levels)
            if (has(e)) return n;
        return 0;
    }
    std::map<int, json> levels;
};

TEST_F(Manifest, ListsEveryLevelInBuildOrder) {
    ASSERT_EQ(levels.size(), static_cast<size_t>(GameUI::maxLevel));
    const json build = testsupport::readJsonFile(kScenes + "build.json");
    // One more scene than levels: the start scene takes index 0, so level n sits at index n.
    ASSERT_EQ(build["scenes"].size(), static_cast<size_t>(GameUI::maxLevel + 1));
    EXPECT_EQ(build["scenes"][0], "start.json");
    for (auto& [n, e] : levels) EXPECT_EQ(build["scenes"][static_cast<size_t>(n)], e["file"]) << n;
}

TEST_F(Manifest, TheFirstFiveAreStraightShots) {
    for (int n = 1; n <= 5; ++n) {
        // at() throws for an absent level, where operator[] would insert a null entry.
        const json& e = levels.at(n);
        EXPECT_EQ(e["mirrors"], 0) << n;
        EXPECT_EQ(e["obstacles"], 0) << n;
        EXPECT_EQ(e["movers"], 0) << n;
        EXPECT_EQ(e["mirroredLine"], false) << n;
        EXPECT_EQ(e["tints"], 0) << n;
        EXPECT_EQ(e["shadows"], 0) << n;
    }
}

TEST_F(Manifest, FeaturesAppearInTheirOrderFromSetLevelsOn) {
    const int mirror = firstWith([](const json& e) { return e["mirrors"] >= 1; });
    const int twoMirrors = firstWith([](const json& e) { return e["mirrors"] >= 2; });
    const int obstacle = firstWith([](const json& e) { return e["obstacles"] >= 1; });
    const int mover = firstWith([](const json& e) { return e["movers"] >= 1; });
    const int mirroredLine = firstWith([](const json& e) { return e["mirroredLine"] == true; });
    const int tint = firstWith([](const json& e) { return e["tints"] >= 1; });
    const int shadow = firstWith([](const json& e) { return e["shadows"] >= 1; });
    // A feature found nowhere has first level 0, which fails these lower bounds. Each bound also
    // builds on an earlier result: with the first mirror at 6, two mirrors may start at 7 to 20.
    // Tints and shadows both follow the mirrored line but may come in either order.
    EXPECT_TRUE(mirror > 5 && mirror <= 12) << mirror;
    EXPECT_TRUE(twoMirrors > mirror && twoMirrors <= 20) << twoMirrors;
    EXPECT_TRUE(obstacle > twoMirrors && obstacle <= 28) << obstacle;
    EXPECT_TRUE(mover > obstacle && mover <= 35) << mover;
    EXPECT_TRUE(mirroredLine > mover && mirroredLine <= 42) << mirroredLine;
    EXPECT_TRUE(tint > mirroredLine && tint <= 48) << tint;
    EXPECT_TRUE(shadow > mirroredLine && shadow <= 50) << shadow;
    // Once in, each stays in the mix: at least a few levels after its first.
    auto countFrom = [&](int from, const std::function<bool(const json&)>& has) {
        int n = 0;
        // The comparison binds tighter than &&, so each level adds 0 or 1, and the level "from"
        // itself is counted.
        for (auto& [level, e] : levels) n += level >= from && has(e);
        return n;
    };
    // Exact counts here, unlike the >= used to find the first level: a two-mirror level does not
    // help the one-mirror total.
    EXPECT_GE(countFrom(mirror, [](const json& e) { return e["mirrors"] == 1; }), 10);
    EXPECT_GE(countFrom(twoMirrors, [](const json& e) { return e["mirrors"] == 2; }), 8);
    EXPECT_GE(countFrom(mover, [](const json& e) { return e["movers"] >= 1; }), 8);
    EXPECT_GE(countFrom(mirroredLine, [](const json& e) { return e["mirroredLine"] == true; }), 8);
}

// A path over m mirrors needs room for m + 1 reflections, so two mirrors ask for at least 3.
TEST_F(Manifest, TwoMirrorPathsRaiseTheReflections) {
    for (auto& [n, e] : levels)
        EXPECT_GE(e["nReflections"].get<int>(), e["mirrors"].get<int>() + 1) << "level " << n;
}

TEST_F(Manifest, NoLevelAfterTheFifthIsWonByTheInitialFacing) {
    for (auto& [n, e] : levels)
        if (n > 5) {
            // A missing key reads as null, which is not equal to false, so an entry without the
            // flag fails too.
            EXPECT_EQ(e["initialFacingWins"], false) << "level " << n;
        }
}

// Walks the object tree depth first and counts components, not objects: two matching ones on one
// object add 2. "extra" is asked only about components whose type already matched, so it may read
// fields particular to that type.
int countComponents(const json& objects, const std::string& type, const std::function<bool(const json&)>& extra) {
    int n = 0;
    for (const json& o : objects) {
        for (const json& c : o.value("components", json::array()))
            n += c["type"] == type && extra(c);
        if (o.contains("children")) n += countComponents(o["children"], type, extra);
    }
    return n;
}

// Counts objects at every depth, at most once each. An object without a tag reads as an empty
// string and matches none of the tags asked for here.
int countTagged(const json& objects, const std::string& tag, bool (*filter)(const json&)) {
    int n = 0;
    for (const json& o : objects) {
        n += o.value("tag", std::string()) == tag && filter(o);
        if (o.contains("children")) n += countTagged(o["children"], tag, filter);
    }
    return n;
}

bool any(const json&) { return true; }
// Keeps movers out of the obstacle count, as the manifest lists them separately. Only the object's
// own components are looked at, not its children's.
bool notMoving(const json& o) {
    for (const json& c : o.value("components", json::array()))
        if (c["type"] == "obstacleMovement") return false;
    return true;
}

TEST_F(Manifest, MatchesTheSceneFiles) {
    for (auto& [n, e] : levels) {
        const json scene = testsupport::readJsonFile(kScenes + e["file"].get<std::string>());
        ASSERT_TRUE(scene.is_object()) << n;
        const json& objects = scene["objects"];
        auto yes = [](const json&) { return true; };
        EXPECT_EQ(countTagged(objects, "Mirror", any), e["mirrors"]) << n;
        EXPECT_EQ(countTagged(objects, "Obstacle`", notMoving), e["obstacles"]) << n;
        EXPECT_EQ(countComponents(objects, "obstacleMovement", yes), e["movers"]) << n;
        EXPECT_EQ(countComponents(objects, "Gradient", yes), e["tints"]) << n;
        EXPECT_EQ(countComponents(objects, "ShadowLifeTime", yes), e["shadows"]) << n;
        EXPECT_EQ(countTagged(objects, "Dom", any), e["dominoes"]) << n;
        // Only a component with the flag set counts, and a missing flag reads as false. A level
        // without the mirrored line must therefore give 0, even when the component is there.
        EXPECT_EQ(countComponents(objects, "GameMangaer",
                                  [](const json& c) { return c.value("forthisLevel", false); }),
                  e["mirroredLine"] == true ? 1 : 0)
            << n;
        // The value is part of the match, so a component with a different reflection count gives 0
        // and fails.
        EXPECT_EQ(countComponents(objects, "RayCastReflection",
                                  [&](const json& c) { return c["nReflections"] == e["nReflections"]; }),
                  1)
            << n;
        // The ball's three behaviours are off as loaded.
        EXPECT_EQ(countComponents(objects, "PlayerControl", [](const json& c) { return c["enabled"] == false; }), 1);
        EXPECT_EQ(countComponents(objects, "InputControls", [](const json& c) { return c["enabled"] == false; }), 1);
        EXPECT_EQ(countTagged(objects, "Player", any), 1) << n;
        EXPECT_EQ(countTagged(objects, "MainCamera", any), 1) << n;
    }
}

}  // namespace
