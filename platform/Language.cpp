/*
 * Maps a locale string or a plain language name to the name the engine uses, or to "Unknown". The
 * tests go from the whole text to its parts: blank, the C locale, a full name, then the code
 * before the first separator. Chinese is kept out of the table, because its name depends on the
 * script or region that follows the code.
 */
#include "platform/Device.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using text::lower;
using text::trimmed;

namespace {

// Language code (lower case) -> language name as the engine reports it.
const std::vector<std::pair<std::string_view, std::string_view>>& languageNames() {
    // Built once, on the first call; the views point at string literals, so they stay valid.
    static const std::vector<std::pair<std::string_view, std::string_view>> names = {
        {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"},
        {"bg", "Bulgarian"}, {"ca", "Catalan"},    {"cs", "Czech"},      {"da", "Danish"},
        {"nl", "Dutch"},     {"en", "English"},    {"et", "Estonian"},   {"fo", "Faroese"},
        {"fi", "Finnish"},   {"fr", "French"},     {"de", "German"},     {"el", "Greek"},
        {"he", "Hebrew"},    {"hu", "Hungarian"},  {"is", "Icelandic"},  {"id", "Indonesian"},
        {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},     {"lv", "Latvian"},
        {"lt", "Lithuanian"}, {"nb", "Norwegian"}, {"nn", "Norwegian"},  {"no", "Norwegian"},
        {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},   {"ru", "Russian"},
        {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},
        {"es", "Spanish"},   {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},
        {"uk", "Ukrainian"}, {"vi", "Vietnamese"},
    };
    return names;
}

}  // namespace


std::string languageFromLocale(const std::string& locale) {
    std::string text = trimmed(locale);
    if (text.empty()) return "Unknown";
    // The C locale speaks English.
    if (text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0) return "English";

    // A language name given as an override ("Chinese", "english").
    const std::string asLower = lower(text);
    for (const auto& [code, name] : languageNames())
        if (asLower == lower(std::string(name))) return std::string(name);
    for (const char* name : {"Chinese", "ChineseSimplified", "ChineseTraditional"})
        if (asLower == lower(name)) return name;

    // language[_territory|-Script|-REGION][.codeset][@modifier]
    text = text.substr(0, text.find_first_of(".@"));
    // Gets at least one part, so front() below exists even for ".UTF-8", whose single part is
    // empty and ends as "Unknown".
    std::vector<std::string> parts;
    // On the last part end is npos, and substr cuts the oversized count at the end of the text.
    // "zh-Hant-HK" becomes "zh", "hant", "hk".
    for (size_t start = 0;;) {
        const size_t end = text.find_first_of("_-", start);
        parts.push_back(lower(text.substr(start, end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const std::string& language = parts.front();
    if (language == "zh") {
        // The first part that decides wins: "zh_Hans_HK" meets "hans" before "hk" and gives
        // "ChineseSimplified".
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& p = parts[i];
            if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return "ChineseTraditional";
            if (p == "hans" || p == "cn" || p == "sg") return "ChineseSimplified";
        }
        return "Chinese";
    }
    for (const auto& [code, name] : languageNames())
        if (language == code) return std::string(name);
    return "Unknown";
}

}  // namespace platform
