// Every text that a level scene shows comes from the string tables: under
// Chinese, each label, button caption and hint of every scene as shipped is
// a Chinese text of the tables (the level label: the text for "level", ": "
// and the number). Level 1's aim hint goes at the first drag.
#include <set>

#include <gtest/gtest.h>

#include "RealGame.h"
#include "app/Runner.h"
#include "engine/UI.h"
#include "game/GameTexts.h"
#include "platform/ProcessState.h"
#include "platform/Services.h"
#include "sdk/VEMULocalization.h"

namespace {

class Texts : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ProcessState::resetAll();
        RunnerSettings settings = realGameSettings();
        settings.language = "zh";
        runner = std::make_unique<Runner>(settings);
        const platform::Status started = runner->start(1);
        ASSERT_TRUE(started) << started.error();
        runner->frame();
    }
    void TearDown() override {
        runner.reset();
        platform::ProcessState::resetAll();
    }

    // The Chinese texts of both tables, as lookups return them.
    std::set<std::string> chineseTexts() const {
        std::set<std::string> texts;
        if (!VEMULocalization::m_stringData) return texts;
        for (const auto& [id, fields] : *VEMULocalization::m_stringData)
            if (fields.size() > VEMULocalization::STRING_CHINESE) texts.insert(VEMULocalization::getString(id));
        return texts;
    }

    std::unique_ptr<Runner> runner;
};

bool hasLatinLetter(const std::string& text) {
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return false;
}

TEST_F(Texts, EveryLevelShowsOnlyTableTextsInChinese) {
    engine::World& world = runner->world();
    const std::set<std::string> allowed = chineseTexts();
    ASSERT_GT(allowed.size(), 10u);
    const std::string levelText = VEMULocalization::getString("level");
    for (int level = 1; level < world.buildOrder().count(); ++level) {
        ASSERT_TRUE(world.loadSceneNow(level));
        runner->frame();
        // The about panel fills its texts when it opens.
        if (world.clickButton("About")) runner->frame();
        int shown = 0;
        for (engine::GameObject* object : world.objects()) {
            std::string text;
            if (const auto* t = object->getComponent<engine::UIText>()) text = t->text;
            else if (const auto* b = object->getComponent<engine::UIButton>()) text = b->label;
            else continue;
            ++shown;
            const bool isLevelLabel = text == levelText + ": " + std::to_string(level);
            const bool isVersion = object->name() == "AppVersion" && text == platform::Services::device().appVersion();
            EXPECT_TRUE(allowed.count(text) || isLevelLabel || isVersion)
                << "level " << level << ": " << object->name() << " shows '" << text << "'";
            // The settings panel names each language in itself.
            const bool isLanguageName = object->name() == "English" && text == "English";
            EXPECT_FALSE(hasLatinLetter(text) && !isLanguageName)
                << "level " << level << ": " << object->name() << " shows '" << text << "'";
        }
        EXPECT_GE(shown, 10) << "level " << level;
    }
}

TEST_F(Texts, TheAdCaptionsAreInTheGameTable) {
    for (const char* id : {gametext::kAdBanner, gametext::kAdInterstitial, gametext::kAdRewarded, gametext::kAimHint}) {
        const std::string text = gametext::text(id, "");
        EXPECT_FALSE(text.empty()) << id;
        EXPECT_FALSE(hasLatinLetter(text)) << id << ": " << text;
    }
}

TEST_F(Texts, TheFirstLevelsAimHintGoesAtTheFirstDrag) {
    engine::World& world = runner->world();
    ASSERT_TRUE(world.clickButton("Play"));
    runner->frame();
    engine::GameObject* hint = world.find("AimHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->activeInHierarchy());
    // A few frames of play without a press keep it.
    for (int i = 0; i < 10; ++i) runner->frame();
    ASSERT_NE(world.find("AimHint"), nullptr);
    world.input().setPointer(true, {640, 200});
    runner->frame();
    runner->frame();
    EXPECT_EQ(world.find("AimHint"), nullptr) << "the hint is still there after the press";

    // Level 2 has none.
    ASSERT_TRUE(world.loadSceneNow(2));
    runner->frame();
    EXPECT_EQ(world.find("AimHint"), nullptr);
}

}  // namespace
