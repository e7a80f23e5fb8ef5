#include <gtest/gtest.h>

#include <imgui.h>

#include <fstream>

#include "FrontendFixture.h"
#include "engine/UI.h"
#include "frontend/UIRenderer.h"

namespace {

using frontendtest::FrontendTest;

const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Builds atlases on the CPU only: no window, no GL.
class FontTest : public FrontendTest {
protected:
    FontTest() { ImGui::CreateContext(); }
    ~FontTest() override { ImGui::DestroyContext(); }

    void SetUp() override {
        if (!std::ifstream(kFont)) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    }
};

// 诺 (of 多米诺) is outside the common Chinese glyph range: it must come from
// the texts given.
TEST_F(FontTest, TheAtlasHoldsEveryCharacterOfTheGivenTextsAndStaysSmall) {
    frontend::UIRenderer ui;
    ui.loadFont(kFont, {"{\"title\": \"多米诺骨牌\"}", "点击开始 Play"});
    ImFont* font = ui.font();
    ASSERT_NE(font, nullptr);
    for (ImWchar c : {u'诺', u'多', u'牌', u'击', u'P', u'é'}) EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << int(c);
    EXPECT_EQ(font->FindGlyphNoFallback(u'龙'), nullptr);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    EXPECT_LE(atlas->TexWidth * atlas->TexHeight, 2048 * 2048) << atlas->TexWidth << "x" << atlas->TexHeight;
}

TEST_F(FontTest, AVisibleTextWithANewCharacterRebuildsTheAtlasOnce) {
    frontend::UIRenderer ui;
    ui.loadFont(kFont, {"Level"});
    build(R"([{"name": "Label", "components": [{"type": "UIText", "text": "第 1 关"}]},
              {"name": "Hidden", "active": false, "components": [{"type": "UIText", "text": "龙"}]}])");
    ASSERT_EQ(ui.font()->FindGlyphNoFallback(u'关'), nullptr);
    ui.prepare(world);
    EXPECT_NE(ui.font()->FindGlyphNoFallback(u'关'), nullptr);
    EXPECT_EQ(ui.font()->FindGlyphNoFallback(u'龙'), nullptr) << "inactive texts are not drawn";
    const size_t requested = ui.requestedGlyphCount();
    ui.prepare(world);
    EXPECT_EQ(ui.requestedGlyphCount(), requested);
}

}  // namespace
