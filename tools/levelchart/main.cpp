// levelchart: the difficulty curve of the shipped levels as a picture. Reads
// the manifest levelgen writes (assets/scenes/manifest.json) and draws, per
// level, the width of its winning window (a bar, coloured by how the ball
// reaches the dominoes) over a table of the props the level uses.
//
//   levelchart MANIFEST.json OUT.png
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#ifndef DOM_FONT
// Can be replaced at build time. loadFont() opens the first font of the file, and a font that
// cannot be loaded costs the labels but not the chart.
#define DOM_FONT "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
#endif

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// An RGB picture in memory, three bytes per pixel, row by row from the top left, so y grows
// downwards. The shapes and the text all draw through blend(), which does the clipping.
class Canvas {
public:
    // Filling with 255 makes the background white.
    Canvas(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w * h) * 3, 255) {}

    // Mixes a colour into one pixel and ignores points outside the picture, so callers need not
    // clip. The weight a is expected to be at most 1. For example, 40 over a white 255 at 0.5
    // gives 147.5, stored as 148.
    void blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h || a <= 0) return;
        uint8_t* p = &m_px[static_cast<size_t>(y * m_w + x) * 3];
        const uint8_t rgb[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::lround(p[i] * (1 - a) + rgb[i] * a));
    }
    // Takes the corners in either order. The larger edges are excluded, so equal y values draw
    // nothing, as with a bar of height zero.
    void rect(int x0, int y0, int x1, int y1, Rgb c, float a = 1) {
        for (int y = std::min(y0, y1); y < std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x < std::max(x0, x1); ++x) blend(x, y, c, a);
    }
    // With a dash of 6, pixels 0 to 5 from x0 are drawn, 6 to 11 are left out, and so on. 0 means
    // a solid line and is tested first because it could not be divided by.
    void hline(int x0, int x1, int y, Rgb c, int dash = 0) {
        for (int x = x0; x < x1; ++x)
            if (dash == 0 || (x - x0) / dash % 2 == 0) blend(x, y, c, 1);
    }
    void vline(int x, int y0, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y) blend(x, y, c, 1);
    }

    // m_info keeps pointing into m_font after this call, so the buffer must stay unchanged while
    // text is drawn, and a copied Canvas would still refer to the first one's buffer.
    bool loadFont(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        m_font.assign(std::istreambuf_iterator<char>(in), {});
        const int offset = stbtt_GetFontOffsetForIndex(m_font.data(), 0);
        return offset >= 0 && stbtt_InitFont(&m_info, m_font.data(), offset) != 0;
    }
    // Text with its baseline at y; `align` 0 left, 1 centre, 2 right. Returns its width.
    int text(int x, int y, const std::string& s, float px, Rgb c, int align = 0) {
        // Without a font the width is 0, and the legend then advances by its fixed gaps alone.
        if (m_font.empty()) return 0;
        const float scale = stbtt_ScaleForPixelHeight(&m_info, px);
        int width = 0;
        // Each byte is taken as one code point, which is why the degree sign is written as the
        // single byte \xB0. UTF-8 text outside ASCII would come out as several wrong glyphs.
        for (unsigned char ch : s) {
            int advance = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&m_info, ch, &advance, &lsb);
            // Rounded per glyph in the same way as in the drawing loop, so the measured width is
            // exactly the distance the pen moves. Rounding only the sum could shift centred and
            // right-aligned text.
            width += static_cast<int>(std::lround(advance * scale));
        }
        int pen = align == 0 ? x : align == 1 ? x - width / 2 : x - width;
        for (unsigned char ch : s) {
            int w = 0, h = 0, ox = 0, oy = 0;
            // ox and oy place the bitmap relative to the pen and the baseline. stb_truetype
            // allocates it, so it is freed for each glyph; a space has no pixels and skips the
            // loop.
            unsigned char* bitmap = stbtt_GetCodepointBitmap(&m_info, 0, scale, ch, &w, &h, &ox, &oy);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) blend(pen + ox + i, y + oy + j, c, bitmap[j * w + i] / 255.0f);
            stbtt_FreeBitmap(bitmap, nullptr);
            int advance = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&m_info, ch, &advance, &lsb);
            pen += static_cast<int>(std::lround(advance * scale));
        }
        return width;
    }
    bool write(const std::string& path) const {
        return stbi_write_png(path.c_str(), m_w, m_h, 3, m_px.data(), m_w * 3) != 0;
    }

private:
    int m_w, m_h;
    std::vector<uint8_t> m_px;
    std::vector<unsigned char> m_font;
    stbtt_fontinfo m_info{};
};

// Formats a number with a set count of decimals: fixed(2, 1) gives "2.0".
std::string fixed(double v, int decimals) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

}  // namespace

// Reads and checks the manifest, collects and sorts the levels, sizes the picture from them, then
// draws the bars, the legend and the table. Returns 2 for wrong arguments, 1 for unusable input or
// a failed write, and 0 when the picture is written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: levelchart MANIFEST.json OUT.png\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream textIn;
    textIn << in.rdbuf();
    const nlohmann::json manifest = nlohmann::json::parse(textIn.str(), nullptr, false);
    // The parser is told not to throw, so bad JSON arrives as a discarded value. is_object() has
    // to come before the lookup of "levels".
    if (!in || manifest.is_discarded() || !manifest.is_object() || !manifest.contains("levels") ||
        !manifest["levels"].is_array()) {
        std::cerr << "levelchart: " << argv[1] << " is not a level manifest\n";
        return 1;
    }
    // One manifest entry reduced to what the chart draws. A mend text that is not empty marks the
    // level as mended.
    struct Level {
        int number = 0;
        double window = 0;
        std::string kind, mend;
        int mirrors = 0, obstacles = 0, movers = 0, tints = 0, shadows = 0;
        bool mirroredLine = false, pointer = false;
    };
    std::vector<Level> levels;
    for (const auto& e : manifest["levels"]) {
        // An entry without an integer level number has no column to go in and is skipped. For the
        // other fields value() supplies a default only when the key is missing, so a field that is
        // present must have the expected type.
        if (!e.is_object() || !e.contains("level") || !e["level"].is_number_integer()) continue;
        Level l;
        l.number = e["level"].get<int>();
        l.window = e.value("windowWidth", 0.0);
        l.kind = e.value("kind", "");
        l.mend = e.value("mend", "");
        l.mirrors = e.value("mirrors", 0);
        l.obstacles = e.value("obstacles", 0);
        l.movers = e.value("movers", 0);
        l.tints = e.value("tints", 0);
        l.shadows = e.value("shadows", 0);
        l.mirroredLine = e.value("mirroredLine", false);
        l.pointer = e.value("mouseFollow", false);
        // Columns are numbered from 1, and the upper limit bounds the picture: 200 levels give 120
        // + 30 + 24 * 200 = 4950 pixels.
        if (l.number >= 1 && l.number <= 200) levels.push_back(l);
    }
    // Must come before the use of levels.back() below.
    if (levels.empty()) {
        std::cerr << "levelchart: no levels in " << argv[1] << "\n";
        return 1;
    }
    std::sort(levels.begin(), levels.end(), [](const Level& a, const Level& b) { return a.number < b.number; });
    // The highest level number, not the number of entries: levels 1, 2 and 5 give five columns,
    // with 3 and 4 left empty.
    const int count = levels.back().number;
    const double minWindow = manifest.value("minWindow", 1.0);

    const int left = 120, right = 30, top = 70, plotH = 360, col = 24;
    const int width = left + right + col * count;
    // The order must match values[] further down, and the count of 8 is repeated in the height and
    // in both table loops.
    const char* rows[] = {"mirrors", "obstacles", "movers", "mirrored line", "tinted block", "shadow pad",
                          "pointer follower", "mended"};
    const int rowH = 22, tableTop = top + plotH + 46;
    const int height = tableTop + rowH * 8 + 70;
    Canvas c(width, height);
    if (!c.loadFont(DOM_FONT)) std::cerr << "levelchart: no font at " << DOM_FONT << "; the chart has no labels\n";

    const Rgb ink{40, 40, 48}, grid{225, 225, 230}, rule{200, 40, 40};
    // A kind that is not listed here is drawn in grey. The legend looks up its four names with
    // at(), which throws if one of them is removed from either map.
    const std::map<std::string, Rgb> kindColour = {{"straight", {90, 150, 220}},
                                                  {"mirror", {240, 160, 40}},
                                                  {"twoMirrors", {200, 80, 60}},
                                                  {"mirroredLine", {90, 170, 100}}};
    const std::map<std::string, std::string> kindName = {{"straight", "straight"},
                                                         {"mirror", "one mirror"},
                                                         {"twoMirrors", "two mirrors"},
                                                         {"mirroredLine", "mirrored line"}};
    // Starting from the minimum keeps its dashed line inside the plot even when every level is
    // narrower.
    double maxWindow = minWindow;
    for (const Level& l : levels) maxWindow = std::max(maxWindow, l.window);
    const double yMax = std::ceil(maxWindow);
    // Turns degrees into a pixel row, with 0 at the bottom. With yMax at 4, one degree is 90 of
    // the 360 pixels, so yOf(1) is 430 - 90 = 340.
    auto yOf = [&](double deg) { return top + plotH - static_cast<int>(std::lround(deg / yMax * plotH)); };

    c.text(left, 30, "Winning window of each level (degrees of turn in which every 0.05 degree step wins)", 20, ink);
    // yMax is a whole number, so the last grid line falls exactly on the top of the plot.
    for (int d = 0; d <= static_cast<int>(yMax); ++d) {
        c.hline(left, left + col * count, yOf(d), grid);
        c.text(left - 8, yOf(d) + 5, std::to_string(d) + "\xB0", 14, ink, 2);
    }
    // Drawn before the bars, which cover it. It stays visible in the 6 pixels between neighbouring
    // bars and above bars that fall short of it.
    c.hline(left, left + col * count, yOf(minWindow), rule, 6);
    // The first levels keep a wider window of their own.
    const double firstWindow = manifest.value("minWindowFirstLevels", 0.0);
    const int firstLevels = manifest.value("firstLevels", 0);
    // Spans only the columns of those first levels, with a shorter dash to set it apart. A
    // manifest without these two fields gets no such line.
    if (firstWindow > 0 && firstLevels > 0) c.hline(left, left + col * firstLevels, yOf(firstWindow), rule, 3);
    for (const Level& l : levels) {
        // Level 1 starts at the left edge, 120, and level 5 at 120 + 24 * 4 = 216.
        const int x = left + col * (l.number - 1);
        const auto colour = kindColour.count(l.kind) ? kindColour.at(l.kind) : Rgb{150, 150, 150};
        c.rect(x + 3, yOf(l.window), x + col - 3, yOf(0), colour);
        c.text(x + col / 2, yOf(l.window) - 4, fixed(l.window, 1), 11, ink, 1);
        if (l.number % 5 == 0 || l.number == 1) c.text(x + col / 2, yOf(0) + 18, std::to_string(l.number), 13, ink, 1);
    }
    // The axes come after the bars so that no bar paints over them.
    c.vline(left, top, yOf(0), ink);
    c.hline(left, left + col * count, yOf(0), ink);
    c.text(left - 8, yOf(0) + 18, "level", 13, ink, 2);
    int lx = left + 10;
    // A fixed list keeps this order, where walking the map would sort the kinds by name. Each
    // entry moves lx on by its swatch, the width returned by text() and a gap.
    for (const char* k : {"straight", "mirror", "twoMirrors", "mirroredLine"}) {
        c.rect(lx, 44, lx + 14, 58, kindColour.at(k));
        lx += 20 + c.text(lx + 20, 57, kindName.at(k), 14, ink) + 16;
    }
    c.hline(lx, lx + 30, 51, rule, 6);
    std::string ruleText = "at least " + fixed(minWindow, 1) + "\xB0";
    // The same condition as for the short line in the plot, so the legend mentions the wider
    // window only when that line is drawn.
    if (firstWindow > 0 && firstLevels > 0)
        ruleText += " (levels 1-" + std::to_string(firstLevels) + ": " + fixed(firstWindow, 1) + "\xB0)";
    c.text(lx + 36, 57, ruleText, 14, rule);

    // The props table: one row per prop, a filled cell (with the count where
    // more than one) for each level that uses it.
    for (int r = 0; r < 8; ++r) {
        const int y = tableTop + r * rowH;
        // The stripes go in before the cells, which are painted over them.
        if (r % 2 == 0) c.rect(left, y, left + col * count, y + rowH, {246, 246, 248});
        c.text(left - 8, y + rowH - 6, rows[r], 13, ink, 2);
    }
    for (const Level& l : levels) {
        const int x = left + col * (l.number - 1);
        // One value per table row, in the order of rows[]. The flags become 0 or 1, so their cells
        // are filled but never show a number.
        const int values[] = {l.mirrors, l.obstacles, l.movers, l.mirroredLine ? 1 : 0, l.tints, l.shadows,
                              l.pointer ? 1 : 0, l.mend.empty() ? 0 : 1};
        for (int r = 0; r < 8; ++r) {
            if (values[r] == 0) continue;
            const int y = tableTop + r * rowH;
            // Row 7, "mended", is set apart in red because it marks a change to the layout and not
            // a prop.
            c.rect(x + 4, y + 3, x + col - 4, y + rowH - 3, r == 7 ? Rgb{200, 40, 40} : Rgb{110, 110, 130});
            if (values[r] > 1) c.text(x + col / 2, y + rowH - 7, std::to_string(values[r]), 12, {255, 255, 255}, 1);
        }
        if (l.number % 5 == 0 || l.number == 1)
            c.text(x + col / 2, tableTop + 8 * rowH + 16, std::to_string(l.number), 13, ink, 1);
    }
    c.text(left, height - 18,
           "Props per level from assets/scenes/manifest.json; \"mended\": a small change laid over the seeded layout "
           "(docs/levels.md).",
           13, ink);
    // The picture exists only in memory until this call, so a failure here leaves nothing to
    // report but the error.
    if (!c.write(argv[2])) {
        std::cerr << "levelchart: cannot write " << argv[2] << "\n";
        return 1;
    }
    // Counts the entries drawn, which is fewer than the columns when level numbers are missing.
    std::cout << "levelchart: wrote " << argv[2] << " (" << levels.size() << " levels)\n";
    return 0;
}
