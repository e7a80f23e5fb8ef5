/*
 * Checks that JSON text is either parsed into a value or refused with an error string, and how
 * members are then read from it. The table-driven test parses one small document per row and reads
 * member "k" as text, integer and boolean, so the rows together record the conversion rules. The
 * later tests cover refused input, the depth and size limits, clamping to 32 bits, and walking
 * objects and arrays. A parse result must be checked before its value is dereferenced.
 */
#include <gtest/gtest.h>

#include "platform/Json.h"

namespace platform {
namespace {

// One member of a document read every way. Empty optionals mean "none":
// absent, null, or not of that kind.
struct ReadCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    const char* document;
    // A string gives its raw content, while numbers, booleans, objects and arrays give their
    // compact JSON text.
    std::optional<std::string> text;
    // Set for an integer that fits int64_t, written as a number or as text holding nothing else: "
    // 12", "12abc" and 2.0 all give none.
    std::optional<int64_t> asInt;
    std::optional<bool> asBool;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name << ": " << c.document; }

class JsonRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonRead, MemberAsTextIntAndBool) {
    const ReadCase& c = GetParam();
    const JsonParseResult parsed = parseJson(c.document);
    // Every row must hold valid JSON, even those expecting no values, because the next line
    // dereferences the result.
    ASSERT_TRUE(parsed.value) << c.name << ": " << parsed.error;
    const JsonValue& doc = *parsed.value;
    EXPECT_EQ(jsonText(doc, "k"), c.text) << c.name;
    EXPECT_EQ(jsonInt(doc, "k"), c.asInt) << c.name;
    EXPECT_EQ(jsonBool(doc, "k"), c.asBool) << c.name;
    // The guard is needed because operator[] on a const object must not be given a missing key, as
    // in the Absent row, and the NotAnObject row is an array.
    if (doc.is_object() && doc.contains("k")) {
        EXPECT_EQ(jsonValueText(doc["k"]), c.text) << c.name;
    }
}

// Some rows sit on an edge. 9007199254740993 is 2^53 + 1, which would change if it passed through
// a double. 18446744073709551615 is above the int64_t range, so it reads as text but not as an
// integer. A duplicated key answers with its last value, 2.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonRead,
    ::testing::Values(
        ReadCase{"String", R"({"k": "hello"})", "hello", {}, {}},
        ReadCase{"EmptyString", R"({"k": ""})", "", {}, {}},
        ReadCase{"Utf8String", "{\"k\": \"\xE4\xB8\xAD\xE6\x96\x87\"}", "\xE4\xB8\xAD\xE6\x96\x87", {}, {}},
        ReadCase{"EscapedString", R"({"k": "a\"b\\n"})", "a\"b\\n", {}, {}},
        ReadCase{"IntegralText", R"({"k": "12"})", "12", 12, {}},
        ReadCase{"NegativeText", R"({"k": "-7"})", "-7", -7, {}},
        ReadCase{"PaddedText", R"({"k": " 12"})", " 12", {}, {}},
        ReadCase{"TrailingJunkText", R"({"k": "12abc"})", "12abc", {}, {}},
        ReadCase{"FractionText", R"({"k": "1.5"})", "1.5", {}, {}},
        ReadCase{"TooBigText", R"({"k": "99999999999999999999"})", "99999999999999999999", {}, {}},
        ReadCase{"TrueText", R"({"k": "true"})", "true", {}, true},
        ReadCase{"FalseText", R"({"k": "false"})", "false", {}, false},
        ReadCase{"CapitalTrueText", R"({"k": "True"})", "True", {}, {}},
        ReadCase{"Integer", R"({"k": 12})", "12", 12, {}},
        ReadCase{"NegativeInteger", R"({"k": -3})", "-3", -3, {}},
        ReadCase{"Int64", R"({"k": 9007199254740993})", "9007199254740993", 9007199254740993, {}},
        ReadCase{"HugeUnsigned", R"({"k": 18446744073709551615})", "18446744073709551615", {}, {}},
        ReadCase{"Fraction", R"({"k": 1.5})", "1.5", {}, {}},
        ReadCase{"IntegralFloat", R"({"k": 2.0})", "2.0", {}, {}},
        ReadCase{"True", R"({"k": true})", "true", {}, true},
        ReadCase{"False", R"({"k": false})", "false", {}, false},
        ReadCase{"Null", R"({"k": null})", {}, {}, {}},
        ReadCase{"Absent", R"({"other": 1})", {}, {}, {}},
        ReadCase{"Object", R"({"k": {"b": 1, "a": [true]}})", R"({"b":1,"a":[true]})", {}, {}},
        ReadCase{"Array", R"({"k": [1, "x", null]})", R"([1,"x",null])", {}, {}},
        ReadCase{"NotAnObject", R"([{"k": 1}])", {}, {}, {}},
        ReadCase{"Duplicate", R"({"k": 1, "k": 2})", "2", 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Json, ParseErrorsAreResults) {
    // Trailing commas, a byte that is not UTF-8 and text after the document all count as errors.
    for (const char* text : {"", "not json", "{", R"({"a": 1,})", "[1,]", "{\"a\": \"\xff\"}", "{} trailing"}) {
        const JsonParseResult result = parseJson(text);
        EXPECT_FALSE(result.value) << text;
        EXPECT_FALSE(result.error.empty()) << text;
    }
    // Surrounding blanks, a bare scalar and a leading UTF-8 byte order mark are accepted.
    for (const char* text : {"  {}  ", "5", "\"text\"", "\xEF\xBB\xBF{\"a\": 1}"}) {
        const JsonParseResult result = parseJson(text);
        EXPECT_TRUE(result.value) << text << ": " << result.error;
        EXPECT_TRUE(result.error.empty()) << text;
    }
}

// nested(2) gives "[[1]]"; an empty close string leaves every level open.
std::string nested(int depth, const char* open = "[", const char* close = "]") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// Nesting past the limit is refused at parse time like text that is not
// JSON: a deep member would otherwise reach the recursive copy and dump of
// every later reader (the policy parameters, a cached copy, a scene's data).
TEST(Json, NestingPastTheLimitIsRefusedLikeTextThatIsNotJson) {
    // The outer object uses one level, so one array fewer than the limit lands exactly on it.
    const JsonParseResult atLimit = parseJson("{\"k\": " + nested(kMaxJsonDepth - 1) + "}");
    ASSERT_TRUE(atLimit.value) << atLimit.error;
    // One bracket each side per array plus the digit: 255 arrays give 511 characters.
    EXPECT_EQ(jsonText(*atLimit.value, "k")->size(), 2u * (kMaxJsonDepth - 1) + 1);

    // The unclosed text must report depth as well, so the limit has to act before the parser
    // reaches the end of the input.
    for (const std::string& text : {"{\"k\": " + nested(kMaxJsonDepth) + "}", nested(100000),
                                    nested(100000, "{\"a\":", "}"), nested(100000, "[", "") /* cut short */}) {
        const JsonParseResult result = parseJson(text);
        EXPECT_FALSE(result.value) << text.size();
        EXPECT_NE(result.error.find("nested deeper than 256 levels"), std::string::npos) << result.error;
    }
    EXPECT_FALSE(parseJsonAs<nlohmann::json>(nested(kMaxJsonDepth + 1)).value);
    EXPECT_TRUE(parseJsonAs<nlohmann::json>(nested(kMaxJsonDepth)).value);
}

TEST(Json, TextPastTheSizeLimitIsRefusedAndOneAtItIsRead) {
    // The two quotes count towards the size, hence the 2 taken off.
    const std::string atLimit = "\"" + std::string(kMaxJsonBytes - 2, 'x') + "\"";
    ASSERT_EQ(atLimit.size(), kMaxJsonBytes);
    EXPECT_TRUE(parseJson(atLimit).value) << parseJson(atLimit).error;
    // A trailing blank is valid JSON, so only the size can be the reason for refusing this.
    const JsonParseResult result = parseJson(atLimit + " ");
    EXPECT_FALSE(result.value);
    EXPECT_EQ(result.error.rfind("larger than ", 0), 0u) << result.error;
}

TEST(Json, Int32ClampsAndDumpReplacesInvalidText) {
    const JsonValue doc = *parseJson(R"({"big": 99999999999, "small": -99999999999, "n": "7", "x": 1.5})").value;
    // 99999999999 lies beyond the 32-bit range and stops at its end instead of wrapping; the
    // fraction below gives none and is not rounded.
    EXPECT_EQ(jsonInt32(doc, "big"), INT32_MAX);
    EXPECT_EQ(jsonInt32(doc, "small"), INT32_MIN);
    EXPECT_EQ(jsonInt32(doc, "n"), 7);
    EXPECT_EQ(jsonInt32(doc, "x"), std::nullopt);
    // The input ends after two bytes of a three-byte character, and the pair is replaced by one
    // U+FFFD.
    EXPECT_EQ(jsonDump(JsonValue("a\xE4\xB8")), "\"a\xEF\xBF\xBD\"");
}

TEST(Json, EntriesInDocumentOrderArraysAndHas) {
    const JsonValue doc = *parseJson(R"({"zeta": 1, "advertparam_b": "2", "alpha": null, "list": [3, {"x": "y"}]})").value;

    std::vector<std::string> keys;
    for (const auto& [key, value] : jsonEntries(doc)) keys.push_back(key);
    // Sorted keys would start with "advertparam_b", so this fails if the value type stops keeping
    // insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "advertparam_b", "alpha", "list"}));
    EXPECT_TRUE(jsonEntries(*parseJson("[1, 2]").value).empty());

    const auto list = jsonArray(doc, "list");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], 3);
    EXPECT_EQ(jsonText(list[1], "x"), "y");
    EXPECT_TRUE(jsonArray(doc, "zeta").empty());
    EXPECT_TRUE(jsonArray(doc, "missing").empty());

    EXPECT_TRUE(jsonHas(doc, "alpha")) << "a null member is there";
    EXPECT_FALSE(jsonHas(doc, "beta"));
    // The first element is the number 3: asking a non-object for a member answers false.
    EXPECT_FALSE(jsonHas(list[0], "x"));
}

}  // namespace
}  // namespace platform
