// The command line: both value forms, the window size and its preset, and one
// clear error for every bad argument.
#include <gtest/gtest.h>

#include "app/Options.h"

namespace {

// Puts a program name at index 0, as main's argv has it, so the arguments under test start at
// index 1. The vector is a copy, so the caller's list stays as it was.
platform::Status parse(std::vector<const char*> args, AppOptions& options) {
    args.insert(args.begin(), "dominoes");
    return parseOptions(static_cast<int>(args.size()), args.data(), options);
}

// For ASSERT_TRUE: a refused command line shows its error line.
::testing::AssertionResult parses(std::vector<const char*> args, AppOptions& options) {
    const platform::Status parsed = parse(std::move(args), options);
    if (parsed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << parsed.error();
}

TEST(Options, ValuesFollowTheOptionOrAnEqualsSign) {
    AppOptions a, b;
    ASSERT_TRUE(parses({"--frames", "30", "--lang", "zh", "--window", "900x2100", "--headless"}, a));
    // The same settings as for "a", joined by "=". One loop then holds both results to the same
    // values, so the two forms cannot drift apart.
    ASSERT_TRUE(parses({"--frames=30", "--lang=zh", "--window=900x2100", "--headless"}, b));
    for (const AppOptions* o : {&a, &b}) {
        EXPECT_EQ(o->frames, 30);
        EXPECT_EQ(o->language, "zh");
        EXPECT_EQ(o->windowWidth, 900);
        EXPECT_EQ(o->windowHeight, 2100);
    }
    // Only the first "=" splits: the rest belongs to the value.
    ASSERT_TRUE(parses({"--data-dir=/tmp/a=b"}, a));
    EXPECT_EQ(a.dataDir, "/tmp/a=b");
}

TEST(Options, WindowSizeDefaultsToLandscapeAndPortraitIsAPhone) {
    AppOptions options;
    // The defaults have to be checked first: the later parses write their sizes into this same
    // object.
    ASSERT_TRUE(parses({}, options));
    EXPECT_EQ(options.windowWidth, 1280);
    EXPECT_EQ(options.windowHeight, 720);
    ASSERT_TRUE(parses({"--portrait"}, options));
    EXPECT_EQ(options.windowWidth, 540);
    EXPECT_EQ(options.windowHeight, 960);
    // The last size given wins.
    ASSERT_TRUE(parses({"--portrait", "--window", "1920x1080"}, options));
    EXPECT_EQ(options.windowWidth, 1920);
    EXPECT_EQ(options.windowHeight, 1080);
}

TEST(Options, BadArgumentsAreOneLine) {
    // Sizes with a missing, zero, extra, negative, oversized or non-numeric part, then values that
    // are absent, empty or out of range, then switches given a value they do not take, an unknown
    // option and an unsupported language.
    const std::vector<std::vector<const char*>> bad = {
        {"--window", "540"},        {"--window", "0x960"},     {"--window", "540x960x2"}, {"--window", "-540x960"},
        {"--window", "99999x960"},  {"--window=x"},           {"--window"},              {"--window="},
        {"--frames="},              {"--frames=-1"},          {"--headless=yes"},        {"--portrait=1"},
        {"--no-such=1"},            {"--lang=fr"},            {"--help=me"},
    };
    for (const auto& args : bad) {
        // Fresh for each case, so nothing an earlier refused line may have set carries over.
        AppOptions options;
        const platform::Status parsed = parse(args, options);
        EXPECT_FALSE(parsed) << args[0];
        EXPECT_FALSE(parsed.error().empty()) << args[0];
        // A line break at the very end of the message counts as a failure too.
        EXPECT_EQ(parsed.error().find('\n'), std::string::npos) << parsed.error();
    }
}

// Looks for the option spellings only, so the text around them may be reworded freely.
TEST(Options, HelpShowsTheWindowOptions) {
    const std::string help = usageText();
    EXPECT_NE(help.find("--window WxH"), std::string::npos);
    EXPECT_NE(help.find("--portrait"), std::string::npos);
}

}  // namespace
