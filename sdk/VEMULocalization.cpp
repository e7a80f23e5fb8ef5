/*
 * Loads two text tables into one map from id to fields and answers lookups in the selected
 * language. The first getString() runs init(), which parses the SDK table, then the game table
 * over it, and only then picks the language column from the choice or the device. Lookups read
 * that column and fall back to English, then to the id. The map, the column index and the cached
 * choice are static state; a new choice changes the index without parsing again.
 */
#include "sdk/VEMULocalization.h"

#include "platform/ProcessState.h"
#include "platform/Services.h"

std::optional<VEMULocalization::StringData> VEMULocalization::m_stringData;
int VEMULocalization::m_currentLanguageIndex = VEMULocalization::STRING_ENGLISH;
// Three states: no value means not asked yet, an empty text means as the system, else a language
// code.
std::optional<std::string> VEMULocalization::m_languageChoice;

namespace {
using U = VEMUUtil;

// Length of the white-space character that starts at `s[i]` (UTF-8), or 0.
// ASCII white space plus the Unicode separators a table may carry around a
// text (no-break space, the ideographic space of Chinese texts, ...).
// Every byte is checked against the end of the text: a cut sequence, or one
// whose later bytes are not the space's, is no space and stays as it is.
size_t spaceAt(const std::string& s, size_t i) {
    if (i >= s.size()) return 0;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 9 && c <= 13)) return 1;
    // The byte k places on, or -1 past the end.
    auto byte = [&](size_t k) { return k < s.size() - i ? int{static_cast<unsigned char>(s[i + k])} : -1; };
    if (c == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;  // U+0085, U+00A0
    if (c == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;    // U+1680
    if (c == 0xE2 && byte(1) == 0x80) {
        const int b = byte(2);
        if ((b >= 0x80 && b <= 0x8A) || b == 0xA8 || b == 0xA9 || b == 0xAF) return 3;  // U+2000..200A, 2028, 2029, 202F
    }
    if (c == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Start of the white-space character that ends just before `end` and starts
// at or after `begin`, or `end`.
size_t spaceBefore(const std::string& s, size_t begin, size_t end) {
    // A match must fill exactly the bytes up to end. For "a" followed by E3 80 80, end is 4:
    // lengths 1 and 2 start on 80 and fail, length 3 starts on E3 and gives 1. The bound on len
    // keeps end - len from passing begin.
    for (size_t len = 1; len <= 3 && len <= end - begin; ++len)
        if (spaceAt(s, end - len) == len) return end - len;
    return end;
}

std::string trimSpace(const std::string& s) {
    size_t begin = 0;
    while (begin < s.size()) {
        size_t n = spaceAt(s, begin);
        if (n == 0) break;
        begin += n;
    }
    size_t end = s.size();
    while (end > begin) {
        size_t start = spaceBefore(s, begin, end);
        if (start == end) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// A table line is trimmed of blanks, CR and LF only: a leading tab stays, so
// "\t# x" is an entry, not a comment.
std::string trimLine(const std::string& s) {
    auto strip = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    size_t begin = 0, end = s.size();
    while (begin < end && strip(s[begin])) ++begin;
    while (end > begin && strip(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    // Gives one field more than there are separators, empty ones included: "a||b" gives "a", "",
    // "b". Even empty text gives one field, so fields[0] in parseStringData() exists.
    for (;;) {
        size_t at = s.find(sep, start);
        if (at == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::string withLineBreaks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool isChinese(const std::string& language) {
    return language == "Chinese" || language == "ChineseSimplified" || language == "ChineseTraditional";
}

bool isChoice(const std::string& code) { return code.empty() || code == "en" || code == "zh"; }

// The stored choice, checked: anything but "en", "zh" or "" is as the system.
std::string storedChoice() {
    // Read as a Value, not with getString(), to tell a missing choice, which is silent, from one
    // of another type, which is warned about.
    const platform::Preferences::Value stored = platform::Services::prefs().get(VEMULocalization::KEY_LANGUAGE);
    if (std::holds_alternative<std::monostate>(stored)) return "";
    const std::string* text = std::get_if<std::string>(&stored);
    if (!text) {
        U::VEMULog(U::LOG_TYPE_WARNING, VEMULocalization::TAG,
                   std::string("the stored language is not a text, using the system language"));
        return "";
    }
    if (!isChoice(*text)) {
        U::VEMULog(U::LOG_TYPE_WARNING, VEMULocalization::TAG,
                   "the stored language " + *text + " is not en or zh, using the system language");
        return "";
    }
    return *text;
}

int languageIndexOf(const std::string& choice) {
    if (choice == "zh") return VEMULocalization::STRING_CHINESE;
    if (choice == "en") return VEMULocalization::STRING_ENGLISH;
    return isChinese(platform::Services::device().systemLanguage()) ? VEMULocalization::STRING_CHINESE
                                                                     : VEMULocalization::STRING_ENGLISH;
}
}  // namespace

void VEMULocalization::init() {
    // The map must exist before parsing: parseStringData() returns early on missing text, and
    // getString() uses the map right after init().
    m_stringData.emplace();
    parseStringData(U::getStringFromAssets(TABLE_SDK));
    parseStringData(U::getStringFromAssets(TABLE_GAME));
    m_currentLanguageIndex = languageIndexOf(languageChoice());
}

std::string VEMULocalization::languageChoice() {
    // With a language given from outside, the stored choice is not even read. The answer is
    // cached, so a bad stored value is warned about once, not at each call.
    if (!m_languageChoice) m_languageChoice = platform::Services::device().languageOverridden() ? "" : storedChoice();
    return *m_languageChoice;
}

bool VEMULocalization::setLanguageChoice(const std::string& code) {
    if (!isChoice(code)) {
        U::VEMULog(U::LOG_TYPE_WARNING, TAG, "unknown language choice " + code + ", kept " + languageChoice());
        return false;
    }
    m_languageChoice = code;
    platform::Services::prefs().setString(KEY_LANGUAGE, code);
    // Before the tables are loaded there is nothing to update: init() will take the index from the
    // choice just cached.
    if (m_stringData) m_currentLanguageIndex = languageIndexOf(code);
    U::VEMULog(U::LOG_TYPE_INFO, TAG, "language choice " + (code.empty() ? std::string("system") : code));
    return true;
}

void VEMULocalization::parseStringData(const VEMUString& stringRes) {
    if (U::isNullorEmptyString(stringRes)) return;
    if (!m_stringData) m_stringData.emplace();
    for (const std::string& raw : split(*stringRes, '\n')) {
        std::string line = trimLine(raw);
        if (line.empty() || line[0] == '#') continue;
        // Field positions are the language indices: "ok|OK|好" gives the id at 0, English at 1 and
        // Chinese at 2. A later line with the same id replaces the whole list, so the fields of
        // the two are never mixed.
        std::vector<std::string> fields = split(line, '|');
        std::string id = trimSpace(fields[0]);
        (*m_stringData)[id] = std::move(fields);
    }
}

std::string VEMULocalization::getStringOr(const std::string& id, const std::string& fallback) {
    // This has to run first, as it loads the tables that count() looks in. An id that is present
    // but has no text gives the id, not the fallback.
    std::string found = getString(id);
    return m_stringData && m_stringData->count(id) ? found : fallback;
}

std::string VEMULocalization::getString(const std::string& id) {
    if (!m_stringData) init();
    auto found = m_stringData->find(id);
    if (found == m_stringData->end()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "can not find this id " + id);
        return id;
    }
    const std::vector<std::string>& fields = found->second;
    size_t k = static_cast<size_t>(m_currentLanguageIndex);
    // A line may have fewer fields than there are languages: for "ok|OK" the size is 2, so
    // Chinese, index 2, goes to getDefault() and gives "OK".
    if (k < fields.size()) {
        std::string text = withLineBreaks(trimSpace(fields[k]));
        if (!text.empty()) return text;
        U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "this language is empty " + id);
    } else {
        U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "can not find this language " + id);
    }
    return getDefault(id, fields);
}

std::string VEMULocalization::getDefault(const std::string& id, const std::vector<std::string>& itemList) {
    if (itemList.size() < 2) return id;
    std::string text = trimSpace(itemList[STRING_DEFAULT]);
    return text.empty() ? id : text;
}

void VEMULocalization::resetForTests() {
    m_stringData.reset();
    m_currentLanguageIndex = STRING_ENGLISH;
    m_languageChoice.reset();
}

namespace {
// Initialising this constant registers the reset at program start; its value is never read, hence
// maybe_unused.
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("VEMULocalization", platform::ProcessState::kState, &VEMULocalization::resetForTests);
}  // namespace
