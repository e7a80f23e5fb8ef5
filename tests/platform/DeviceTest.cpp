/*
 * Checks how the desktop device reports language, identity and version, and how it hands URLs to
 * the system's opener. The language cases run a table through the locale mapping and then test
 * which environment variable supplies the locale. The URL cases put a small shell script named
 * xdg-open into a temporary folder and point PATH at it, so what openUrl starts is under the
 * test's control. What the script received comes back through a file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Device.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

using test::ScopedEnv;
using test::TempFolder;

struct LocaleCase {
    const char* locale;
    const char* language;
};

class LanguageFromLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageFromLocale, MapsToTheLanguageName) {
    EXPECT_EQ(languageFromLocale(GetParam().locale), GetParam().language) << "locale \"" << GetParam().locale << "\"";
}

// The codeset after a dot and the modifier after @ do not matter, nor does letter case. For
// Chinese the region or script decides, with plain "zh" left as "Chinese"; full language names
// pass through, and C and POSIX count as English.
INSTANTIATE_TEST_SUITE_P(
    Device, LanguageFromLocale,
    ::testing::Values(LocaleCase{"zh_CN.UTF-8", "ChineseSimplified"}, LocaleCase{"zh_SG", "ChineseSimplified"},
                      LocaleCase{"zh-Hans-CN", "ChineseSimplified"}, LocaleCase{"zh_TW.UTF-8", "ChineseTraditional"},
                      LocaleCase{"zh_HK.Big5HKSCS", "ChineseTraditional"}, LocaleCase{"zh-TW", "ChineseTraditional"},
                      LocaleCase{"zh-Hant", "ChineseTraditional"}, LocaleCase{"zh", "Chinese"},
                      LocaleCase{"zh.UTF-8", "Chinese"}, LocaleCase{"en_US.UTF-8", "English"},
                      LocaleCase{"en", "English"}, LocaleCase{"EN_gb", "English"}, LocaleCase{"de_DE@euro", "German"},
                      LocaleCase{"pt_BR", "Portuguese"}, LocaleCase{"ja_JP.eucJP", "Japanese"},
                      LocaleCase{"C", "English"}, LocaleCase{"C.UTF-8", "English"}, LocaleCase{"POSIX", "English"},
                      LocaleCase{"English", "English"}, LocaleCase{"chinese", "Chinese"},
                      LocaleCase{"ChineseTraditional", "ChineseTraditional"}, LocaleCase{"", "Unknown"},
                      LocaleCase{"xx_YY", "Unknown"}, LocaleCase{"Klingon", "Unknown"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so zh_CN.UTF-8 becomes
        // zh_CN_UTF_8 and the empty locale needs a word of its own. Names must also be unique:
        // adding zh_TW beside zh-TW would clash, since both turn into zh_TW.
        std::string name = info.param.locale[0] ? info.param.locale : "Empty";
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Device, SystemLanguageFromOverrideThenLcAllLcMessagesLang) {
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", "de_DE.UTF-8"), lang("LANG", "zh_TW.UTF-8");
    EXPECT_EQ(DesktopDevice().systemLanguage(), "German");
    // An override goes through the same mapping and beats the German set in LC_MESSAGES.
    EXPECT_EQ(DesktopDevice("zh").systemLanguage(), "Chinese");
    EXPECT_EQ(DesktopDevice("en").systemLanguage(), "English");
    {
        // Set but empty counts as not set, so the choice falls through to LANG.
        ScopedEnv noMessages("LC_MESSAGES", "");
        EXPECT_EQ(DesktopDevice().systemLanguage(), "ChineseTraditional");
    }
    ScopedEnv allSet("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(DesktopDevice().systemLanguage(), "Japanese");
}

TEST(Device, IdIsAStableHashThatHidesTheMachineId) {
    const std::string id = DesktopDevice().deviceId();
    // 64 lowercase hex digits stand for 32 bytes.
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    // The language override must not enter the id.
    EXPECT_EQ(DesktopDevice("zh").deviceId(), id);
    std::ifstream in("/etc/machine-id");
    std::string machine;
    // Systems without this file, or with an empty one, skip the comparison.
    if (std::getline(in, machine) && !machine.empty()) {
        EXPECT_EQ(id.find(machine), std::string::npos);
        // The first eight characters are looked for too, so that part of the machine id showing up
        // in the result also fails.
        EXPECT_EQ(id.find(machine.substr(0, 8)), std::string::npos);
    }
    EXPECT_EQ(DesktopDevice().appId(), DOM_TEST_APP_ID);
    EXPECT_FALSE(DesktopDevice().appVersion().empty());
}

TEST(Device, OpenUrlRefusesAnythingButHttpAndHttps) {
    TempFolder folder;
    // An opener that would leave a trace if it ever ran.
    const std::string opener = folder.file("xdg-open");
    std::ofstream(opener) << "#!/bin/sh\ntouch \"" << folder.file("ran") << "\"\n";
    ::chmod(opener.c_str(), 0755);
    ScopedEnv path("PATH", folder.path().c_str());
    DesktopDevice device;
    // Several entries are near misses: httpx has a longer scheme, http:/a lacks a slash, the
    // leading dash could be read as an option by the opener, and the line break sits inside an
    // otherwise acceptable URL.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "httpx://a", "http:/a",
                            "", "-http://x", "ftp://host/file", "http://a\nb", "/usr/bin/xterm"}) {
        EXPECT_FALSE(device.openUrl(url)) << url;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(folder.file("ran")));
}

TEST(Device, OpenUrlPassesTheUrlAsOneArgumentWithoutAShell) {
    TempFolder folder;
    const std::string opener = folder.file("xdg-open");
    const std::string seen = folder.file("seen");
    // The script records its argument count and first argument in a side file and then renames it,
    // so the waiting loop below cannot find a half-written one.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << seen << ".tmp\" && mv \"" << seen
                          << ".tmp\" \"" << seen << "\"\n";
    ::chmod(opener.c_str(), 0755);
    // The upper-case scheme must be accepted. A shell would run the $(touch ...) part, split at
    // the space and strip the quotes, each of which would change the recorded text or create the
    // file.
    const std::string url = "HTTPS://example.com/a?b=1&c=$(touch " + folder.file("pwned") + ");d='x' y";
    {
        // The temporary folder comes first so that its xdg-open wins over an installed one; the
        // system folders follow because the script needs mv.
        ScopedEnv path("PATH", (folder.path() + ":/usr/bin:/bin").c_str());
        DesktopDevice device;
        EXPECT_TRUE(device.openUrl(url));
    }
    // openUrl may return before the script has finished, so this waits up to two seconds for its
    // file.
    for (int i = 0; i < 200 && !std::filesystem::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    // "1|" is the argument count: the whole URL arrived as a single argument, byte for byte.
    EXPECT_EQ(got, "1|" + url);
    EXPECT_FALSE(std::filesystem::exists(folder.file("pwned")));
}

TEST(Device, OpenUrlWithoutAnOpenerIsFalse) {
    TempFolder folder;
    // The folder is empty, so no opener can be found and even a well-formed https URL fails.
    ScopedEnv path("PATH", folder.path().c_str());
    EXPECT_FALSE(DesktopDevice().openUrl("https://example.com"));
}

}  // namespace
}  // namespace platform
