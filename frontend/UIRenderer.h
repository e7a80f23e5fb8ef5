#pragma once
// Draws the scene's UI objects (UILayout) with Dear ImGui's draw lists:
// panels as filled rectangles, buttons as rounded ones with their label,
// texts in their colour and size (UIText::fontSize x screen height), aligned
// in their rectangle, shrunk and then wrapped when they do not fit.
//
// Font: one TrueType font (the CJK-capable WenQuanYi Micro Hei by default)
// baked with only the glyphs needed: ImGui's default ranges plus every
// character of the texts given to loadFont() (the localization tables and
// the scene files). A text that later shows a character outside the atlas
// makes prepare() rebuild it once with that character added. Without the
// font file the ImGui default font (Latin only) is used, with a log line.
//
// Lifetime: needs the ImGui context; main thread. Whoever draws ImGui's
// data uploads the atlas after takeAtlasBuilt() (FramePainter).
// Call prepare() before ImGui::NewFrame() and draw() between NewFrame() and
// ImGui::Render(), in the same frame (the layout prepare() keeps is valid
// until the world changes).
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "engine/World.h"
#include "frontend/Signature.h"
#include "frontend/UILayout.h"

namespace frontend {

// Every text the UI may show, for loadFont(): the files of the string tables
// and the scenes under `assetsDir` (resources/localizations, scenes), whole.
std::vector<std::string> uiTexts(const std::string& assetsDir);

class UIRenderer {
public:
    // Builds the atlas (uploaded before the next frame is drawn).
    void loadFont(const std::string& fontPath, const std::vector<std::string>& texts);
    // Lays the UI out for a drawable of width x height pixels and folds what
    // draw() will draw into `signature`; rebuilds the atlas when a visible
    // text needs a glyph it lacks. `pixelsPerPoint` converts pixels to
    // ImGui's coordinates (window points); `pressedButton` is drawn pressed.
    void prepare(const engine::World& world, int width, int height, float pixelsPerPoint,
                 const engine::GameObject* pressedButton, Signature& signature);
    // Draws the prepared UI into ImGui's background draw list.
    void draw();

    // Characters the atlas was asked for (for tests and the log).
    size_t requestedGlyphCount() const { return m_requested.size(); }
    // True when the atlas draws every character of `utf8` (none falls back).
    bool hasGlyphsFor(const std::string& utf8) const;
    ImFont* font() const { return m_font; }
    // True once after the atlas was (re)built: its texture is to be uploaded.
    bool takeAtlasBuilt() { return std::exchange(m_atlasBuilt, false); }

private:
    void build();
    void addText(const std::string& utf8);
    void checkGlyphs(const std::string& text, bool& missing);

    std::string m_fontPath;
    std::set<ImWchar> m_requested;
    std::set<ImWchar> m_unavailable;  // asked for and not in the font: never rebuilt for again
    ImVector<ImWchar> m_ranges;
    ImFont* m_font = nullptr;
    bool m_atlasBuilt = false;
    // The prepared frame.
    std::vector<UIElement> m_elements;
    int m_width = 0, m_height = 0;
    float m_pixelsPerPoint = 1.0f;
    const engine::GameObject* m_pressed = nullptr;
};

}  // namespace frontend
