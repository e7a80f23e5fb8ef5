#pragma once
// How lines (the aim line) are drawn so that everyone sees them on every
// board: the line's own colour at least kMinCorePoints CSS pixels wide at
// any distance and pixel ratio, inside a dark outline of kOutlinePoints on
// each side. The outline gives the contrast on light boards, the line's
// colour on dark ones (graphics need 3 : 1 against what they lie on).
#include <algorithm>
#include <cmath>

#include "engine/Math.h"

namespace frontend::lineLook {

inline constexpr float kMinCorePoints = 3.0f;
inline constexpr float kOutlinePoints = 1.5f;
inline constexpr engine::Color kOutline{0.07f, 0.07f, 0.09f, 1.0f};

// WCAG's relative luminance of an sRGB colour (alpha ignored).
inline float relativeLuminance(const engine::Color& c) {
    const auto linear = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

inline float contrastRatio(const engine::Color& a, const engine::Color& b) {
    const float la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The better of the line's colour and its outline against a board colour.
inline float contrastOnBoard(const engine::Color& line, const engine::Color& board) {
    return std::max(contrastRatio(line, board), contrastRatio(kOutline, board));
}

// The world length of one drawable pixel at `depth` in front of a
// perspective camera of vertical field of view fovYDegrees on a drawable
// heightPixels tall.
inline float worldPerPixel(float depth, float fovYDegrees, int heightPixels) {
    if (heightPixels <= 0 || !(depth > 0)) return 0.0f;
    return 2.0f * depth * std::tan(fovYDegrees * 0.5f * engine::kDegToRad) / static_cast<float>(heightPixels);
}

// Half the width of the line's colour at a point: its own half width, or
// half of kMinCorePoints CSS pixels there, whichever is more.
inline float coreHalfWidth(float ownHalf, float depth, float fovYDegrees, int heightPixels, float pixelRatio) {
    return std::max(ownHalf, 0.5f * kMinCorePoints * pixelRatio * worldPerPixel(depth, fovYDegrees, heightPixels));
}

inline float outlineWidth(float depth, float fovYDegrees, int heightPixels, float pixelRatio) {
    return kOutlinePoints * pixelRatio * worldPerPixel(depth, fovYDegrees, heightPixels);
}

}  // namespace frontend::lineLook
