#pragma once
// VEMULocalization: text ids to texts of the device's language.
//
// Two string tables packed as text resources, read once at the first lookup:
// "localizations/vemustring" (the SDK's texts) then "localizations/string"
// (the game's, which overrides the SDK for an id both define). The language
// (English or Chinese) is chosen once from the device's system language. A
// missing text falls back to English, a missing id to the id itself, each
// with a log line. docs/sdk-config.md describes the table format.
//
// State lives for the process and is never reloaded (resetForTests() aside).
// Main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/VEMUUtil.h"

class VEMULocalization {
public:
    static constexpr const char* TAG = "VEMULocalization adver";
    static constexpr int STRING_ENGLISH = 1;
    static constexpr int STRING_CHINESE = 2;
    static constexpr int STRING_DEFAULT = 1;

    static constexpr const char* TABLE_SDK = "localizations/vemustring";
    static constexpr const char* TABLE_GAME = "localizations/string";

    // id (trimmed) -> every field of the line that defined it, field 0 as written.
    using StringData = std::map<std::string, std::vector<std::string>>;
    static std::optional<StringData> m_stringData;  // none until the first lookup
    static int m_currentLanguageIndex;              // 1 until the tables are loaded

    // A new empty table, both resources parsed in order, the language chosen.
    static void init();
    // Adds the lines of one table text; nothing for none or empty text.
    static void parseStringData(const VEMUString& stringRes);
    // The text of `id` in the selected language, else English, else the id.
    static std::string getString(const std::string& id);
    // The same lookup (with its error line for a missing id), but `fallback`
    // when the tables lack the id: a caption a scene or the code already has.
    static std::string getStringOr(const std::string& id, const std::string& fallback);
    // English field of `itemList` trimmed, or the id when there is none.
    static std::string getDefault(const std::string& id, const std::vector<std::string>& itemList);

    // Back to "not loaded".
    static void resetForTests();
};
