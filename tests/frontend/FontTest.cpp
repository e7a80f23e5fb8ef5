#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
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
    // A cut or invalid sequence in a text is no glyph and ends nothing early.
    ui.loadFont(kFont, {"{\"title\": \"多米诺骨牌\"}", "点击开始 Play", "\xe5\xa4", "\xf0\x9f", "\xff\xe2\x80"});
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
    frontend::Signature signature;
    ui.prepare(world, 1280, 720, 1.0f, nullptr, signature);
    EXPECT_NE(ui.font()->FindGlyphNoFallback(u'关'), nullptr);
    EXPECT_EQ(ui.font()->FindGlyphNoFallback(u'龙'), nullptr) << "inactive texts are not drawn";
    const size_t requested = ui.requestedGlyphCount();
    ui.prepare(world, 1280, 720, 1.0f, nullptr, signature);
    EXPECT_EQ(ui.requestedGlyphCount(), requested);
}

// Texts are fitted into their rectangles: shrunk, then wrapped (CJK texts
// have no spaces to wrap at), never spilling sideways, whatever the text.
TEST_F(FontTest, TextsStayInsideTheirRectanglesWhateverTheirShape) {
    frontend::UIRenderer ui;
    // (A cut sequence reads as U+FFFD, which the font lacks: asked for here, so
    // that drawing never rebuilds the atlas, which needs the GL backend.)
    ui.loadFont(kFont, {"多米诺骨牌点击开始关卡完成", "\xff"});
    // A column 0.1 of the screen wide (128 px of 1280), text 0.08 high.
    build(R"([{"name": "Column", "components": [
                {"type": "UIRect", "anchorMin": [0.45, 0.1], "anchorMax": [0.55, 0.9]},
                {"type": "UIText", "text": "", "fontSize": 0.08}]}])");
    auto* text = world.find("Column")->getComponent<engine::UIText>();
    const char* cases[] = {"", "\n", "多米诺骨牌多米诺骨牌多米诺骨牌", "Level complete!\n", "a\n\nb",
                           "Averyveryverylongwordwithoutanyspace", "\xe5\xa4", "多米诺骨牌\xe2\x80",
                           "\xf0\x9f\x8e", "\xc2", "a\x80\xbf\xfe b"};
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    int drawn = 0;
    for (const char* c : cases) {
        text->text = c;
        frontend::Signature signature;
        ui.prepare(world, 1280, 720, 1.0f, nullptr, signature);
        ImGui::NewFrame();
        ui.draw();
        ImGui::Render();
        const ImDrawList* list = ImGui::GetBackgroundDrawList();
        float minX = 1e9f, maxX = -1e9f;
        for (const ImDrawVert& v : list->VtxBuffer) {
            minX = std::min(minX, v.pos.x);
            maxX = std::max(maxX, v.pos.x);
        }
        if (list->VtxBuffer.Size > 0) {
            ++drawn;
            EXPECT_GE(minX, 576.0f - 1) << c;
            EXPECT_LE(maxX, 704.0f + 1) << c;
        }
    }
    EXPECT_GE(drawn, 4) << "the texts were not drawn at all";
}

}  // namespace
