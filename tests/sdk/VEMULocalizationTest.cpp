/*
 * Checks how VEMULocalization reads its two text tables, picks a language and answers lookups,
 * along with what it logs on the way. The tests write tables under the fixture's root, set the
 * fake device's language or a stored preference, then compare the returned texts and the captured
 * log lines. The loaded map and the language index are static members, so tests that loop over
 * cases call resetForTests() before each one. Tables, device and preferences have to be in place
 * before the first lookup, because that is when they are read.
 */
#include "SdkFixture.h"

#include "sdk/VEMULocalization.h"

using namespace sdktest;
using platform::LogChannel;

namespace {

class VEMULocalizationTest : public SdkTest {
protected:
    // nullopt writes nothing, but it does not delete a file written earlier either; a caller that
    // wants the table missing must remove it first.
    void tables(const std::optional<std::string>& sdk, const std::optional<std::string>& game) {
        if (sdk) writeResource("localizations/vemustring.txt", *sdk);
        if (game) writeResource("localizations/string.txt", *game);
    }
};

// One table setup, one device language and one lookup. A table of nullopt stands for a file that
// does not exist.
struct LookupCase {
    const char* name;
    std::optional<std::string> sdkTable;
    std::optional<std::string> gameTable;
    const char* language;
    const char* id;
    const char* expected;
    // The line the lookup itself logs ("" for none) and its channel.
    const char* logged;
    // Compared only when a line is expected; in rows with an empty logged text the value has no
    // effect.
    LogChannel channel;
};

// Table lines read id|English|Chinese. In these literals \\n puts a backslash and an n into the
// file, while \n ends the table line. For example, "x|A\\nB|  \n" in Chinese has a third field
// that trims to nothing, so the English field is returned with its backslash and n untouched, and
// "this language is empty x" is logged. Had the third field been absent, the line would be "can
// not find this language x".
const LookupCase kLookups[] = {
    {"game table overrides the SDK's", "x|sdk|SDK中\n", "x|game|游戏\n", "English", "x", "game", "", LogChannel::Ordinary},
    {"an id only the SDK defines", "Privacy|Privacy Policy|隐私政策\n", "level|Level|关卡\n", "Chinese", "Privacy",
     "隐私政策", "", LogChannel::Ordinary},
    {"later line of one table wins", std::nullopt, "x|first|一\nx|second|二\n", "English", "x", "second", "",
     LogChannel::Ordinary},
    {"blanks then # is a comment", std::nullopt, "  #c|Comment|注释\n", "English", "#c", "#c",
     "can not find this id #c", LogChannel::Error},
    {"tab then # is an entry with a trimmed id", std::nullopt, "\t#c|Tabbed|制表\n", "English", "#c", "Tabbed", "",
     LogChannel::Ordinary},
    {"Chinese Traditional selects Chinese and falls back to English", std::nullopt, "x|English only\n",
     "ChineseTraditional", "x", "English only", "can not find this language x", LogChannel::Ordinary},
    {"Chinese Simplified selects Chinese", std::nullopt, "x|E|简\n", "ChineseSimplified", "x", "简", "",
     LogChannel::Ordinary},
    {"other languages select English", std::nullopt, "x|E|中\n", "French", "x", "E", "", LogChannel::Ordinary},
    {"undetermined language selects English", std::nullopt, "x|E|中\n", "Unknown", "x", "E", "",
     LogChannel::Ordinary},
    {"backslash-n on the selected path is a line break", std::nullopt, "x|A\\nB|第一\\n第二\n", "Chinese", "x",
     "第一\n第二", "", LogChannel::Ordinary},
    {"backslash-n in selected English is a line break", std::nullopt, "x|A\\nB|中\n", "English", "x", "A\nB", "",
     LogChannel::Ordinary},
    {"backslash-n stays in the English fallback", std::nullopt, "x|A\\nB|  \n", "Chinese", "x", "A\\nB",
     "this language is empty x", LogChannel::Ordinary},
    {"id-only line returns the id in English", std::nullopt, "x\n", "English", "x", "x",
     "can not find this language x", LogChannel::Ordinary},
    {"id-only line returns the id in Chinese", std::nullopt, "x\n", "Chinese", "x", "x",
     "can not find this language x", LogChannel::Ordinary},
    {"empty English and Chinese return the id", std::nullopt, "x||\n", "Chinese", "x", "x",
     "this language is empty x", LogChannel::Ordinary},
    {"texts and ids are trimmed when fetched", std::nullopt, "  x \t| Hello \t|\u3000你好\u3000\n", "Chinese", "x",
     "你好", "", LogChannel::Ordinary},
    {"CRLF lines", std::nullopt, "a|A|甲\r\nx|X|乙\r\n", "English", "x", "X", "", LogChannel::Ordinary},
    {"blank lines are skipped", std::nullopt, "\n   \n\r\nx|X|乙", "English", "x", "X", "", LogChannel::Ordinary},
    {"fields beyond Chinese are kept but unused", std::nullopt, "x|E|中|third\n", "Chinese", "x", "中", "",
     LogChannel::Ordinary},
    {"an id in neither table", "a|A|甲\n", "b|B|乙\n", "English", "zzz", "zzz", "can not find this id zzz",
     LogChannel::Error},
    // A text that ends in the first bytes of a white-space character read past
    // its end and threw; cut and invalid sequences are kept as bytes.
    {"Chinese text cut after two bytes of a three-byte space", std::nullopt, "x|E|中\xE2\x80\n", "Chinese", "x",
     "中\xE2\x80", "", LogChannel::Ordinary},
    {"Chinese text that is only a cut space", std::nullopt, "x|E|\xE3\x80\n", "Chinese", "x", "\xE3\x80", "",
     LogChannel::Ordinary},
    {"English fallback cut after one byte", std::nullopt, "x|\xC2|  \n", "Chinese", "x", "\xC2",
     "this language is empty x", LogChannel::Ordinary},
    {"cut Chinese character at the end of the table", std::nullopt, "x|E|关\xE5\x8D", "Chinese", "x", "关\xE5\x8D",
     "", LogChannel::Ordinary},
    {"cut sequence at both ends around a real space", std::nullopt, "x|E|\xE1\x9A\u3000中\u3000\xE2\x80\n",
     "Chinese", "x", "\xE1\x9A\u3000中\u3000\xE2\x80", "", LogChannel::Ordinary},
    {"an ASCII byte after two bytes of a space is no space", std::nullopt, "x|E|中\xE2\x80\x20\n", "Chinese", "x",
     "中\xE2\x80", "", LogChannel::Ordinary},
    {"a cut id", std::nullopt, "\xE2\x80|E|中\n", "English", "\xE2\x80", "E", "", LogChannel::Ordinary},
};

TEST_F(VEMULocalizationTest, LookupTable) {
    for (const auto& c : kLookups) {
        VEMULocalization::resetForTests();
        std::error_code ec;
        // tables() only writes, so without this a row with no SDK table would still see the one
        // left by an earlier row, such as the Privacy table of the second.
        std::filesystem::remove_all(root / "assets" / "resources" / "localizations", ec);
        tables(c.sdkTable, c.gameTable);
        device->language = c.language;
        VEMULocalization::init();
        // Loading logs a read failure for each missing table, and most rows leave one out. Calling
        // init() first and clearing here leaves only what the lookup itself logs.
        capture->clear();

        EXPECT_EQ(VEMULocalization::getString(c.id), c.expected) << c.name;
        auto got = lines();
        if (*c.logged) {
            // Must be an ASSERT, as got[0] is read next. A failure here also ends the loop, so the
            // remaining rows do not run.
            ASSERT_EQ(got.size(), 1u) << c.name;
            EXPECT_EQ(got[0].text, std::string("VEMUMSG VEMULocalization adver ") + c.logged) << c.name;
            EXPECT_EQ(got[0].channel, c.channel) << c.name;
        } else {
            EXPECT_TRUE(got.empty()) << c.name << ": " << (got.empty() ? "" : got[0].text);
        }
    }
}

TEST_F(VEMULocalizationTest, FirstLookupLoadsOnceAndLaterChangesAreNotSeen) {
    tables(std::nullopt, "x|old|旧\n");
    // Nothing is loaded until a lookup or init() asks for it, and until then the index stands at
    // English.
    EXPECT_FALSE(VEMULocalization::m_stringData.has_value());
    EXPECT_EQ(VEMULocalization::m_currentLanguageIndex, VEMULocalization::STRING_ENGLISH);
    device->language = "Chinese";
    EXPECT_EQ(VEMULocalization::getString("x"), "旧");
    EXPECT_EQ(VEMULocalization::m_currentLanguageIndex, VEMULocalization::STRING_CHINESE);

    tables(std::nullopt, "x|new|新\n");
    device->language = "English";
    // The old Chinese text shows that neither source was read again: a reread file would give
    // "new" or "新", and a reread language would give "old".
    EXPECT_EQ(VEMULocalization::getString("x"), "旧");
}

TEST_F(VEMULocalizationTest, MissingTablesLogTheReadFailuresThenEveryMissingLookup) {
    EXPECT_EQ(VEMULocalization::getString("level"), "level");
    // The second lookup repeats its own error but not the two read failures, so a failed load
    // counts as done and is not retried. The expected order also fixes that the SDK table is read
    // before the game's.
    EXPECT_EQ(VEMULocalization::getString("level"), "level");
    EXPECT_EQ(texts(LogChannel::Error),
              (std::vector<std::string>{
                  "VEMUMSG VEMUUtil Read Local Config file failed, confirm Resources/localizations/vemustring.* is exist.",
                  "VEMUMSG VEMUUtil Read Local Config file failed, confirm Resources/localizations/string.* is exist.",
                  "VEMUMSG VEMULocalization adver can not find this id level",
                  "VEMUMSG VEMULocalization adver can not find this id level",
              }));
}

TEST_F(VEMULocalizationTest, StoredFieldsKeepTheLineAsWrittenAndInitReplacesTheMap) {
    tables(std::nullopt, " x |a||b\n");
    VEMULocalization::init();
    ASSERT_TRUE(VEMULocalization::m_stringData.has_value());
    // The map key is trimmed, but field 0 keeps its trailing space; only the space at the start of
    // the line is dropped. The empty field between the two bars keeps its place, so "b" stays at
    // index 3.
    EXPECT_EQ(VEMULocalization::m_stringData->at("x"), (std::vector<std::string>{"x ", "a", "", "b"}));

    // parseStringData adds to the map already there. nullopt and an empty text add nothing, and
    // "y|Y" needs no line end to count, which makes two entries with "x".
    VEMULocalization::parseStringData(std::nullopt);
    VEMULocalization::parseStringData(std::string());
    VEMULocalization::parseStringData(std::string("y|Y"));
    EXPECT_EQ(VEMULocalization::m_stringData->size(), 2u);
    VEMULocalization::init();
    // init() builds the map anew from the files, so an entry that came only from a direct parse is
    // gone.
    EXPECT_EQ(VEMULocalization::m_stringData->count("y"), 0u);
}

TEST_F(VEMULocalizationTest, DefaultIsTheTrimmedEnglishFieldOrTheId) {
    EXPECT_EQ(VEMULocalization::getDefault("id", {}), "id");
    EXPECT_EQ(VEMULocalization::getDefault("id", {"id"}), "id");
    EXPECT_EQ(VEMULocalization::getDefault("id", {"id", "  "}), "id");
    // The blanks around the text go, but the backslash and n stay two characters, as in the
    // English fallback rows of the lookup table.
    EXPECT_EQ(VEMULocalization::getDefault("id", {"id", " Hi\\n ", "中"}), "Hi\\n");
}

TEST_F(VEMULocalizationTest, ShippedTablesHaveEveryIdInBothLanguages) {
    // Replaces the file service before init(), so that the tables come from the source tree's
    // assets instead of the test's own folder.
    platform::Services::current().files =
        std::make_unique<platform::DesktopFiles>(std::string(DOM_SOURCE_DIR) + "/assets", (root / "data").string());
    VEMULocalization::init();
    for (const char* id : {"level", "appname", "levelcomp", "opps", "taptoplay", "Privacy", "Feedback"}) {
        // The ASSERTs guard what follows: at() throws on an unknown id, and fields 1 and 2 exist
        // only if there are at least three.
        ASSERT_TRUE(VEMULocalization::m_stringData->count(id)) << id;
        const auto& fields = VEMULocalization::m_stringData->at(id);
        ASSERT_GE(fields.size(), 3u) << id;
        EXPECT_FALSE(fields[1].empty()) << id;
        EXPECT_FALSE(fields[2].empty()) << id;
    }
    // A table that could not be read would have logged an error, so this also shows that both
    // files were found.
    EXPECT_TRUE(texts(LogChannel::Error).empty());
}

// The player's choice: stored, read at the first lookup, checked, and beaten
// for the run by a language given from outside (--lang).
struct ChoiceCase {
    const char* name;
    // monostate means the key is absent, which is a different setup from a stored empty string,
    // though both follow the system language.
    platform::Preferences::Value stored;
    const char* system;
    bool given;  // the system language came with --lang
    // What languageChoice() returns after the lookup; "" means that the system language is
    // followed.
    const char* choice;
    const char* text;
    const char* warning;  // "" for none
};

// Take the --lang row: "zh" is stored, but the device says English and marks it as given, so the
// text is "E" and the choice reads as "", not "zh".
const ChoiceCase kChoices[] = {
    {"nothing stored follows the system", std::monostate{}, "Chinese", false, "", "中", ""},
    {"stored Chinese beats an English system", std::string("zh"), "English", false, "zh", "中", ""},
    {"stored English beats a Chinese system", std::string("en"), "ChineseSimplified", false, "en", "E", ""},
    {"stored as the system", std::string(""), "Chinese", false, "", "中", ""},
    {"--lang beats the stored choice", std::string("zh"), "English", true, "", "E", ""},
    {"an unknown code is the system's", std::string("fr"), "Chinese", false, "", "中",
     "VEMUMSG VEMULocalization adver the stored language fr is not en or zh, using the system language"},
    {"an integer is the system's", int64_t{2}, "English", false, "", "E",
     "VEMUMSG VEMULocalization adver the stored language is not a text, using the system language"},
};

TEST_F(VEMULocalizationTest, TheStoredChoiceIsReadAtTheFirstLookup) {
    tables(std::nullopt, "x|E|中\n");
    for (const auto& c : kChoices) {
        VEMULocalization::resetForTests();
        // Rows with monostate write nothing below, so the key has to be removed for them to mean
        // that nothing is stored.
        prefs->remove(VEMULocalization::KEY_LANGUAGE);
        if (const auto* t = std::get_if<std::string>(&c.stored)) prefs->setString(VEMULocalization::KEY_LANGUAGE, *t);
        if (const auto* n = std::get_if<int64_t>(&c.stored)) prefs->setInt(VEMULocalization::KEY_LANGUAGE, *n);
        device->language = c.system;
        device->languageGiven = c.given;
        capture->clear();
        // The lookup comes first because it is what loads the stored choice and logs the warning.
        // The missing SDK table logs too, but as an error, so the warning check below does not see
        // it.
        EXPECT_EQ(VEMULocalization::getString("x"), c.text) << c.name;
        EXPECT_EQ(VEMULocalization::languageChoice(), c.choice) << c.name;
        EXPECT_EQ(texts(LogChannel::Warning),
                  *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(VEMULocalizationTest, AChoiceIsStoredAndInForceAtOnce) {
    tables(std::nullopt, "x|E|中\n");
    device->language = "English";
    device->languageGiven = true;  // a choice made during a --lang run holds too
    EXPECT_EQ(VEMULocalization::getString("x"), "E");
    EXPECT_TRUE(VEMULocalization::setLanguageChoice("zh"));
    // The text changes with no new init() or reset, since both languages of a line are kept in the
    // map.
    EXPECT_EQ(VEMULocalization::getString("x"), "中");
    EXPECT_EQ(prefs->getString(VEMULocalization::KEY_LANGUAGE), "zh");
    EXPECT_EQ(VEMULocalization::languageChoice(), "zh");

    capture->clear();
    // A refused code changes neither the language in use nor the stored preference, as the checks
    // below confirm.
    EXPECT_FALSE(VEMULocalization::setLanguageChoice("de"));
    EXPECT_EQ(texts(LogChannel::Warning),
              std::vector<std::string>{"VEMUMSG VEMULocalization adver unknown language choice de, kept zh"});
    EXPECT_EQ(VEMULocalization::getString("x"), "中");
    EXPECT_EQ(prefs->getString(VEMULocalization::KEY_LANGUAGE), "zh");

    // The empty choice is valid: it returns to the device's language, here English, and is stored
    // as an empty string.
    EXPECT_TRUE(VEMULocalization::setLanguageChoice(""));
    EXPECT_EQ(VEMULocalization::getString("x"), "E");
    EXPECT_EQ(prefs->getString(VEMULocalization::KEY_LANGUAGE), "");

    // A choice before the tables are read is the one they load with.
    VEMULocalization::resetForTests();
    EXPECT_TRUE(VEMULocalization::setLanguageChoice("zh"));
    // Making a choice does not load the tables, so the index has not moved yet. The next lookup
    // loads them and applies "zh", even though languageGiven is still true and would override a
    // choice that was merely stored.
    EXPECT_EQ(VEMULocalization::m_currentLanguageIndex, VEMULocalization::STRING_ENGLISH);
    EXPECT_EQ(VEMULocalization::getString("x"), "中");
}

}  // namespace
