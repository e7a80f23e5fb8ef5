#pragma once
// Small text helpers of the platform layer (device facts, locale names).
#include <algorithm>
#include <cctype>
#include <string>

namespace platform::text {

inline std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Without leading and trailing blanks (spaces, tabs, line ends).
inline std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace platform::text
