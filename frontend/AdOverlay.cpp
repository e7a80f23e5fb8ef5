/*
 * Holds the ads being shown, lays them out in pixels from the bottom left, turns a press and its
 * release into a close or a click, and paints them through ImGui. m_entries is in the order shown,
 * so a later ad lies on top: drawing runs forwards and hit testing backwards, both over the boxes
 * of layoutOf(). release() acts only on what press() left in m_pressed and m_pressTaken, so the
 * two must come in that order. With a mirrored presenter the drawn list comes from there and
 * m_entries is not drawn.
 */
#include "frontend/AdOverlay.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <imgui.h>

#include "frontend/Signature.h"
#include "platform/ads/AdNetworkTable.h"
#include "sdk/VEMULocalization.h"

namespace frontend {

namespace {

using platform::ads::AdFormat;
using platform::ads::AdPresentation;

// Only differences between two readings mean anything; being steady, they do not jump when the
// wall clock is set.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool inside(engine::Vec2 p, engine::Vec2 lo, engine::Vec2 hi) {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

// The network's accent from the table of networks.
ImU32 networkColor(const std::string& network) {
    // A network missing from the table gets the grey 0x464650, which unpacks to 70, 70, 80. The
    // channels are split because ImGui's packed colour has its own byte order.
    const platform::ads::AdNetworkInfo* info = platform::ads::findAdNetwork(network);
    const uint32_t rgb = info ? info->colour : 0x464650;
    return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
}

}  // namespace

void AdOverlay::show(const AdPresentation& presentation, std::weak_ptr<platform::ads::AdPresentationClient> client) {
    // The client is held weakly, so a shown ad does not keep it alive. The time stamp is what
    // close() measures a rewarded ad's watching from.
    m_entries.push_back({presentation, std::move(client), nowSeconds()});
}

void AdOverlay::hide(uint64_t id) {
    // The client is not told. Forgetting the press leaves m_pressTaken set, so its release is
    // still swallowed but neither closes nor clicks whatever lies there by then.
    std::erase_if(m_entries, [id](const Entry& e) { return e.presentation.id == id; });
    if (m_pressed == id) m_pressed = 0;
}

std::vector<AdPresentation> AdOverlay::onScreen() const {
    if (m_mirrored) {
        const platform::ads::HeadlessAdPresenter* headless = m_mirrored->headlessPresenter();
        return headless ? headless->onScreen() : std::vector<AdPresentation>{};
    }
    std::vector<AdPresentation> out;
    for (const Entry& e : m_entries) out.push_back(e.presentation);
    return out;
}

bool AdOverlay::coversScreen() const {
    for (const AdPresentation& p : onScreen())
        if (p.format != AdFormat::Banner) return true;
    return false;
}

std::vector<std::pair<engine::Vec2, engine::Vec2>> AdOverlay::closeButtons(int width, int height) const {
    std::vector<std::pair<engine::Vec2, engine::Vec2>> out;
    for (const AdPresentation& p : onScreen()) {
        const Layout l = layoutOf(p, width, height);
        out.emplace_back(l.closeLo, l.closeHi);
    }
    return out;
}

std::string AdOverlay::captionOf(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return VEMULocalization::getStringOr("adbanner", "Banner ad");
        case AdFormat::Interstitial: return VEMULocalization::getStringOr("adinterstitial", "Interstitial ad");
        case AdFormat::Rewarded: return VEMULocalization::getStringOr("adrewarded", "Rewarded video");
    }
    // Reached only by a value that has no case above.
    return platform::ads::adFormatName(format);
}

AdOverlay::Layout AdOverlay::layoutOf(const AdPresentation& p, int width, int height) const {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float touch = kMinTouchPoints * m_ratio;
    Layout l;
    if (p.format == AdFormat::Banner) {
        // The close button is 0.6 of the strip, so dividing the least touch size by 0.6 keeps the
        // button large enough. At ratio 2 and height 1000, touch is 96 and the strip is max(100,
        // 40, 160) = 160, giving a button of 96.
        const float strip = std::max({h * 0.1f, 40.0f, touch / 0.6f});
        const bool top = p.position == "top";
        l.lo = {0, top ? h - strip : 0};
        l.hi = {w, top ? h : strip};
        const float s = strip * 0.6f;
        // Margins of 0.2 above and below the 0.6 button add up to the whole strip, which centres
        // it vertically.
        l.closeHi = {w - strip * 0.2f, l.hi.y - strip * 0.2f};
        l.closeLo = {l.closeHi.x - s, l.closeHi.y - s};
    } else {
        l.lo = {0, 0};
        l.hi = {w, h};
        // Follows the shorter side, so turning the window keeps the size: 800 by 600 at ratio 1
        // gives max(54, 48) = 54, set 21.6 in from the top right corner.
        const float s = std::max(std::min(w, h) * 0.09f, touch);
        l.closeHi = {w - s * 0.4f, h - s * 0.4f};
        l.closeLo = {l.closeHi.x - s, l.closeHi.y - s};
    }
    return l;
}

// Searches from the newest ad down. The result points into m_entries, so it must not be used after
// an ad is added or removed.
const AdPresentation* AdOverlay::topAt(engine::Vec2 screen, int width, int height) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        const Layout l = layoutOf(it->presentation, width, height);
        if (inside(screen, l.lo, l.hi)) return &it->presentation;
    }
    return nullptr;
}

bool AdOverlay::press(engine::Vec2 screen, int width, int height) {
    m_pressTaken = false;
    if (m_mirrored) return coversScreen();  // nothing to press, but the game stays covered
    const AdPresentation* p = topAt(screen, width, height);
    // A press that hits no ad goes to the game unless a full-screen ad shows. In that case it is
    // taken with m_pressed at 0, meaning no ad.
    if (!p && !coversScreen()) return false;
    m_pressed = p ? p->id : 0;
    m_pressTaken = true;
    return true;
}

bool AdOverlay::release(engine::Vec2 screen, int width, int height) {
    if (!m_pressTaken) return false;
    m_pressTaken = false;
    const uint64_t id = m_pressed;
    m_pressed = 0;
    const AdPresentation* p = topAt(screen, width, height);
    // The press was taken, so its release is kept from the game too, even when it ends off the ad,
    // on another one, or after the ad was hidden.
    if (!p || p->id != id) return true;
    const Layout l = layoutOf(*p, width, height);
    if (inside(screen, l.closeLo, l.closeHi)) {
        close(id);
    } else {
        // Held here: the client may show or hide ads from the call.
        std::shared_ptr<platform::ads::AdPresentationClient> client;
        for (const Entry& e : m_entries)
            if (e.presentation.id == id) client = e.client.lock();
        if (client) client->presentationClicked(id);
    }
    return true;
}

void AdOverlay::close(uint64_t id) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.presentation.id == id; });
    if (it == m_entries.end()) return;
    // Copied and erased before any call out: the client may change m_entries, which would
    // invalidate the iterator, and it already finds this ad gone.
    const Entry entry = *it;
    m_entries.erase(it);
    const std::shared_ptr<platform::ads::AdPresentationClient> client = entry.client.lock();
    if (!client) return;
    // The client may show or hide other ads from these calls.
    if (entry.presentation.format == AdFormat::Rewarded && nowSeconds() - entry.shownAt >= m_watchSeconds)
        client->presentationCompleted(id);
    client->presentationClosed(id);
}

void AdOverlay::sign(Signature& signature) const {
    const std::vector<AdPresentation> ads = onScreen();
    // The low bit tells mirrored from interactive, since only the latter draws close buttons: two
    // mirrored ads give 5, two interactive ones 4.
    signature.add(static_cast<uint64_t>(ads.size()) << 1 | (m_mirrored ? 1u : 0u));
    // The ratio sets the least button and strip sizes, so a change alters the picture even with
    // the same ads.
    signature.add(m_ratio);
    for (const AdPresentation& p : ads) {
        signature.add(p.id);
        signature.add(static_cast<uint64_t>(p.format));
        signature.add(p.network);
        signature.add(p.unit);
        signature.add(p.position);
    }
}

void AdOverlay::draw(ImFont* font, int width, int height, float pixelsPerPoint) const {
    const std::vector<AdPresentation> ads = onScreen();
    if (ads.empty() || !font) return;
    const float ppp = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0f;
    const float h = static_cast<float>(height);
    ImDrawList* list = ImGui::GetForegroundDrawList();
    // ImGui measures in points from the top left, so y flips and the box's upper edge becomes min.
    // With height 600 and 2 pixels per point, y from 0 to 100 becomes 250 to 300.
    auto toIm = [&](engine::Vec2 lo, engine::Vec2 hi, ImVec2& min, ImVec2& max) {
        min = ImVec2(lo.x / ppp, (h - hi.y) / ppp);
        max = ImVec2(hi.x / ppp, (h - lo.y) / ppp);
    };
    // Centred in the box, made smaller when it would not fit across it.
    auto centred = [&](const std::string& text, float size, ImVec2 min, ImVec2 max, ImU32 color) {
        ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, text.c_str());
        const float room = (max.x - min.x) * 0.92f;
        if (extent.x > room && extent.x > 0) {
            // Text 200 wide in a box 100 wide has room for 92, so its size is scaled by 0.46 and
            // measured again for centring.
            size *= room / extent.x;
            extent = font->CalcTextSizeA(size, 1e9f, 0, text.c_str());
        }
        list->AddText(font, size, ImVec2((min.x + max.x - extent.x) / 2, (min.y + max.y - extent.y) / 2), color,
                      text.c_str());
    };
    for (const AdPresentation& p : ads) {
        const Layout l = layoutOf(p, width, height);
        ImVec2 min, max, cmin, cmax;
        toIm(l.lo, l.hi, min, max);
        toIm(l.closeLo, l.closeHi, cmin, cmax);
        // Full-screen captions follow the shorter side (a phone upright, a wide monitor).
        const float text = p.format == AdFormat::Banner ? (max.y - min.y) * 0.4f
                                                        : static_cast<float>(std::min(width, height)) / ppp * 0.07f;
        const std::string caption = captionOf(p.format);
        if (p.format == AdFormat::Banner) {
            list->AddRectFilled(min, max, networkColor(p.network));
            centred(p.network + " " + caption + "  " + p.unit, text, min, max, IM_COL32_WHITE);
        } else {
            list->AddRectFilled(min, max, IM_COL32(10, 10, 14, 235));
            // The weights inset the card by a fifth of the width and a quarter of the height on
            // each side.
            const ImVec2 cardMin((min.x * 0.8f + max.x * 0.2f), (min.y * 0.75f + max.y * 0.25f));
            const ImVec2 cardMax((min.x * 0.2f + max.x * 0.8f), (min.y * 0.25f + max.y * 0.75f));
            list->AddRectFilled(cardMin, cardMax, networkColor(p.network), text * 0.4f);
            centred(p.network + " " + caption, text * 1.4f, cardMin,
                    ImVec2(cardMax.x, (cardMin.y + cardMax.y) / 2), IM_COL32_WHITE);
            centred(p.unit, text * 0.8f, ImVec2(cardMin.x, (cardMin.y + cardMax.y) / 2), cardMax,
                    IM_COL32(255, 255, 255, 200));
        }
        if (!m_mirrored) {
            const ImVec2 c((cmin.x + cmax.x) / 2, (cmin.y + cmax.y) / 2);
            // The circle is inscribed in the square that release() tests, so the square's corners
            // close the ad too.
            const float r = (cmax.x - cmin.x) / 2;
            list->AddCircleFilled(c, r, IM_COL32(255, 255, 255, 230), 24);
            const float k = r * 0.45f;
            list->AddLine(ImVec2(c.x - k, c.y - k), ImVec2(c.x + k, c.y + k), IM_COL32(20, 20, 20, 255), r * 0.18f);
            list->AddLine(ImVec2(c.x - k, c.y + k), ImVec2(c.x + k, c.y - k), IM_COL32(20, 20, 20, 255), r * 0.18f);
        }
    }
}

}  // namespace frontend
