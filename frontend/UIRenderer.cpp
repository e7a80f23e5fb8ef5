/*
 * Draws the laid-out UI into ImGui's background draw list and keeps a font atlas with the glyphs
 * its texts need. Loading the font bakes the characters known in advance. Then, for each frame,
 * prepare lays out the elements, folds them into the signature and bakes the atlas again if a new
 * character turned up, and draw paints the stored elements. These hold raw pointers into the
 * world, so the world must not change between the two calls.
 */
#include "frontend/UIRenderer.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/UILayout.h"
#include "platform/Services.h"

namespace frontend {

// The scene files' labels are replaced by table texts; the JSON syntax
// around the texts only adds ASCII, which the default ranges hold anyway.
std::vector<std::string> uiTexts(const std::string& assetsDir) {
    std::vector<std::string> texts;
    namespace fs = std::filesystem;
    for (const char* folder : {"resources/localizations", "scenes"}) {
        std::error_code ec;
        const fs::path dir = fs::path(assetsDir) / folder;
        // The error_code overloads keep a missing or unreadable folder from throwing: its walk
        // just ends, and the texts gathered so far are kept.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
    }
    return texts;
}

namespace {

// Glyphs are baked at this size and scaled for every other size.
constexpr float kBakedPixels = 64.0f;

// Darken is the share of brightness taken away: 0.35 leaves 65 % of red, green and blue. Alpha
// stays as it is.
ImU32 toImColor(const engine::Color& c, float darken = 0.0f) {
    const float k = 1.0f - darken;
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r * k, c.g * k, c.b * k, c.a));
}

// Zero and anything above IM_UNICODE_CODEPOINT_MAX are skipped, so the cast to ImWchar cannot cut
// a large codepoint down to some other character.
template <class F>
void forEachCodepoint(const std::string& utf8, F f) {
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        if (n <= 0) break;
        p += n;
        if (c > 0 && c <= IM_UNICODE_CODEPOINT_MAX) f(static_cast<ImWchar>(c));
    }
}

// An enabled UIText wins even when its string is empty, and then hides the label of a button on
// the same object.
const std::string* textOf(const UIElement& e) {
    if (e.text) return &e.text->text;
    if (e.button && !e.button->label.empty()) return &e.button->label;
    return nullptr;
}

// One text in a rectangle given in ImGui coordinates (y down).
void drawText(ImDrawList* list, ImFont* font, const std::string& text, float size, const ImVec2& min,
              const ImVec2& max, engine::TextAlign align, ImU32 color) {
    if (text.empty() || size <= 0.5f) return;
    const float boxWidth = std::max(max.x - min.x, 1.0f);
    // Shrink to fit the widest line, down to 60 %; wrap what is still too wide.
    float widest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        widest = std::max(widest, font->CalcTextSizeA(size, FLT_MAX, 0, text.data() + start, text.data() + end).x);
        start = end + 1;
    }
    // For a box 200 wide and text at size 20: a widest line of 240 gives size 16, which fits. A
    // line of 400 would need 9.6, so it stops at 12, is still 240 wide and gets wrapped below.
    if (widest > boxWidth * 0.96f) size = std::max(size * boxWidth * 0.96f / widest, size * 0.6f);

    std::vector<std::pair<const char*, const char*>> lines;
    const char* p = text.data();
    const char* textEnd = p + text.size();
    // Taken after the shrinking, because the word wrap wants a scale relative to the baked size,
    // while CalcTextSizeA wants the size itself.
    const float scale = size / font->FontSize;
    while (p <= textEnd) {
        const char* lineEnd = std::find(p, textEnd, '\n');
        const char* q = p;
        // The body runs at least once, so a blank line also gets an entry and keeps its height in
        // the block.
        do {
            const char* wrap = lineEnd;
            if (font->CalcTextSizeA(size, FLT_MAX, 0, q, lineEnd).x > boxWidth)
                wrap = font->CalcWordWrapPositionA(scale, q, lineEnd, boxWidth);
            if (wrap <= q) {
                // Not even one character fits: it gets a line of its own.
                unsigned int c = 0;
                wrap = q + std::max(ImTextCharFromUtf8(&c, q, lineEnd), 1);
            }
            lines.emplace_back(q, wrap);
            q = wrap;
            while (q < lineEnd && *q == ' ') ++q;
        } while (q < lineEnd);
        if (lineEnd == textEnd) break;
        p = lineEnd + 1;
    }

    const float lineHeight = size;
    // Centres the block vertically: three lines of 20 in a box from 100 to 200 start at 120. A
    // block taller than the box sticks out equally above and below.
    float y = (min.y + max.y) * 0.5f - lineHeight * static_cast<float>(lines.size()) * 0.5f;
    for (const auto& [b, e] : lines) {
        const float w = font->CalcTextSizeA(size, FLT_MAX, 0, b, e).x;
        float x = min.x;
        if (align == engine::TextAlign::Center) x = (min.x + max.x - w) * 0.5f;
        if (align == engine::TextAlign::Right) x = max.x - w;
        list->AddText(font, size, ImVec2(x, y), color, b, e);
        y += lineHeight;
    }
}

}  // namespace

// Only notes the characters; their glyphs appear with the next build(). That has to come before
// prepare(), because checkGlyphs takes a requested character without a glyph for one the font
// lacks.
void UIRenderer::addText(const std::string& utf8) {
    forEachCodepoint(utf8, [this](ImWchar c) { m_requested.insert(c); });
}

void UIRenderer::build() {
    ImGuiIO& io = ImGui::GetIO();
    // This frees the fonts of the atlas, so the old m_font is invalid from here until it is set
    // again below. The atlas is baked anew from the whole of m_requested, not just from the latest
    // characters.
    io.Fonts->Clear();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    for (ImWchar c : m_requested) builder.AddChar(c);
    // The ranges live in a member because ImGui keeps the pointer it is given and reads through it
    // when the atlas is built; they must outlast that call.
    m_ranges.clear();
    builder.BuildRanges(&m_ranges);

    ImFontConfig config;
    // No horizontal oversampling: it multiplies the atlas of a CJK font for
    // no visible gain at these sizes.
    config.OversampleH = 1;
    config.OversampleV = 1;
    m_font = nullptr;
    // Tried first because ImGui treats a font file it cannot open as a usage error and may assert.
    std::ifstream probe(m_fontPath, std::ios::binary);
    if (!m_fontPath.empty() && probe)
        m_font = io.Fonts->AddFontFromFileTTF(m_fontPath.c_str(), kBakedPixels, &config, m_ranges.Data);
    if (!m_font) {
        platform::Services::log().warning("frontend: font '" + m_fontPath +
                                          "' not found, using the built-in font (no CJK glyphs)");
        // An empty path tells prepare() not to bake again for new characters, which would only
        // bring back the built-in font and repeat the warning.
        m_fontPath.clear();
        ImFontConfig fallback;
        fallback.SizePixels = kBakedPixels * 0.5f;
        m_font = io.Fonts->AddFontDefault(&fallback);
    }
    io.Fonts->Build();
    m_atlasBuilt = true;
}

void UIRenderer::loadFont(const std::string& fontPath, const std::vector<std::string>& texts) {
    m_fontPath = fontPath;
    for (const std::string& t : texts) addText(t);
    build();
}

// Control characters such as line breaks need no glyph. The NoFallback lookup matters: the plain
// one would return the substitute glyph and hide the gap.
bool UIRenderer::hasGlyphsFor(const std::string& utf8) const {
    if (!m_font) return false;
    bool all = true;
    forEachCodepoint(utf8, [&](ImWchar c) {
        if (c >= 0x20 && !m_font->FindGlyphNoFallback(c)) all = false;
    });
    return all;
}

// A character without a glyph is requested the first time it is seen, which leads to one new bake.
// If it is still absent at the next check it moves to m_unavailable, so a character the font lacks
// does not cause a bake in every frame. Needs a non-null m_font.
void UIRenderer::checkGlyphs(const std::string& text, bool& missing) {
    forEachCodepoint(text, [&](ImWchar c) {
        if (c < 0x20 || m_unavailable.count(c) || m_font->FindGlyphNoFallback(c)) return;
        if (m_requested.count(c)) {
            m_unavailable.insert(c);  // asked for before: the font lacks it
            return;
        }
        m_requested.insert(c);
        missing = true;
    });
}

// A further property that draw() comes to use must be signed here as well, or a change in it alone
// would leave the signature as it was.
void UIRenderer::prepare(const engine::World& world, int width, int height, float pixelsPerPoint,
                         const engine::GameObject* pressedButton, Signature& signature) {
    m_width = width;
    m_height = height;
    m_pixelsPerPoint = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0f;
    m_pressed = pressedButton;
    layoutUI(world, width, height, m_elements);
    signature.add(m_pixelsPerPoint);
    signature.add(static_cast<const void*>(m_font));
    bool missing = false;
    for (const UIElement& e : m_elements) {
        signature.add(e.rect.x0), signature.add(e.rect.y0), signature.add(e.rect.x1), signature.add(e.rect.y1);
        // One bit each for panel, button, text and pressed: a pressed button with a panel gives 1
        // + 2 + 8 = 11. This also marks which components' values follow.
        signature.add(static_cast<uint64_t>(e.panel != nullptr) | static_cast<uint64_t>(e.button != nullptr) << 1 |
                      static_cast<uint64_t>(e.text != nullptr) << 2 |
                      static_cast<uint64_t>(e.object == pressedButton) << 3);
        if (e.panel) signature.add(e.panel->color);
        if (e.button) {
            signature.add(e.button->color);
            signature.add(static_cast<uint64_t>(e.button->interactable));
            signature.add(e.button->label);
        }
        if (e.text) {
            signature.add(e.text->text);
            signature.add(e.text->fontSize);
            signature.add(e.text->color);
            signature.add(static_cast<uint64_t>(e.text->align));
        }
        if (!m_font) continue;
        if (e.text) checkGlyphs(e.text->text, missing);
        if (e.button) checkGlyphs(e.button->label, missing);
    }
    // The new bake happens here, before draw() adds any text, because glyph positions already put
    // in a draw list would no longer match the atlas.
    if (missing && !m_fontPath.empty()) {
        build();
        signature.add(static_cast<const void*>(m_font));
    }
}

void UIRenderer::draw() {
    const int width = m_width, height = m_height;
    if (!m_font || width <= 0 || height <= 0) return;
    const float ppp = m_pixelsPerPoint;
    const float screenHeight = static_cast<float>(height);
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // Engine pixels (origin bottom-left) -> ImGui points (origin top-left).
    auto corners = [&](const PixelRect& r, ImVec2& min, ImVec2& max) {
        // The y axis flips, so the engine's top edge y1 becomes the minimum: at height 1080 and 2
        // pixels per point, y from 100 to 300 becomes 390 to 490.
        min = ImVec2(r.x0 / ppp, (screenHeight - r.y1) / ppp);
        max = ImVec2(r.x1 / ppp, (screenHeight - r.y0) / ppp);
    };

    // List order is paint order: parents come before their children and end up beneath them.
    for (const UIElement& e : m_elements) {
        ImVec2 min, max;
        corners(e.rect, min, max);
        if (e.panel) list->AddRectFilled(min, max, toImColor(e.panel->color));
        if (e.button) {
            const bool pressed = e.object == m_pressed;
            const float rounding = std::min((max.y - min.y) * 0.3f, 14.0f / ppp * 2.0f);
            // A button that is not interactable keeps its stronger dimming even while pressed.
            const float dim = !e.button->interactable ? 0.35f : (pressed ? 0.18f : 0.0f);
            const float lift = std::max((max.y - min.y) * 0.06f, 1.0f);
            // A darker edge under the face reads as a raised key.
            list->AddRectFilled(ImVec2(min.x, min.y + lift), ImVec2(max.x, max.y), toImColor(e.button->color, 0.35f),
                                rounding);
            // At rest the face stops short of the bottom by the lift, 3 points on a key 50 high,
            // and leaves the darker edge visible. Pressed, it moves down by the same amount and
            // covers the edge exactly.
            list->AddRectFilled(ImVec2(min.x, min.y + (pressed ? lift : 0.0f)),
                                ImVec2(max.x, max.y - (pressed ? 0.0f : lift)), toImColor(e.button->color, dim),
                                rounding);
        }
        const std::string* text = textOf(e);
        if (!text) continue;
        const float size = textPixels(e, width, height) / ppp;
        const engine::Color color = e.text ? e.text->color : engine::Color{1, 1, 1, 1};
        const engine::TextAlign align = e.text ? e.text->align : engine::TextAlign::Center;
        drawText(list, m_font, *text, size, min, max, align, toImColor(color));
    }
}

}  // namespace frontend
