#pragma once
// VEMULocalization: text ids to texts of the device's language.
//
// Two string tables packed as text resources, read once at the first lookup:
// "localizations/vemustring" (the SDK's texts) then "localizations/string"
// (the game's, which overrides the SDK for an id both define). The language
// is the player's choice (setLanguageChoice: English, Chinese, or as the
// system), kept in the preferences under "language"; without a choice it is
// the device's system language. A language given from outside for the run
// (--lang, the page's ?lang=) wins over a choice stored in an earlier run.
// A choice takes effect at once: getString answers in the new language, and
// the labels that show texts are set again by their owners (they compare
// m_currentLanguageIndex with the one they were set in). A missing text
// falls back to English, a missing id to the id itself, each with a log line.
// docs/sdk-config.md describes the table format.
//
// The tables live for the process and are never reloaded (resetForTests()
// aside). Main thread only.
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
    // The preference that keeps the player's choice: text "en", "zh" or "".
    static constexpr const char* KEY_LANGUAGE = "language";

    // id (trimmed) -> every field of the line that defined it, field 0 as written.
    using StringData = std::map<std::string, std::vector<std::string>>;
    static std::optional<StringData> m_stringData;  // none until the first lookup
    static int m_currentLanguageIndex;              // 1 until the tables are loaded
    static std::optional<std::string> m_languageChoice;  // none until read or set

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

    // The player's language: "en", "zh" or "" (as the system). Stored in the
    // preferences and in force at once, for every later lookup. Any other
    // code: one warning line, false, nothing changes.
    static bool setLanguageChoice(const std::string& code);
    // The choice in force for this run: the stored one ("" when none, or
    // when the stored value is not a known code: one warning line), or ""
    // when the run's language was given from outside (--lang, ?lang=) and
    // nothing was chosen since.
    static std::string languageChoice();

    // Back to "not loaded".
    static void resetForTests();
};
