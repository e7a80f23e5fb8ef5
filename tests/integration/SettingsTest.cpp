// The settings panel as a player uses it, through the real program:
// examples/settings.jsonl switches the sound off and the language to Chinese
// and back, then wins level 1; a second run on the same data folder starts
// with what the first one stored.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

class SettingsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("dominoes-settings-" + std::to_string(::getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // One headless run of `script` on the test's data folder, in `locale`;
    // the events it wrote.
    std::vector<json> run(const std::string& script, const std::string& locale, const std::string& name) {
        const auto events = dir / (name + ".jsonl");
        const std::string command = "env -u LANGUAGE LC_ALL=" + locale + " LANG=" + locale + " '" +
                                    DOM_DOMINOES_EXE + "' --headless --script '" + script + "' --data-dir '" +
                                    (dir / "data").string() + "' --events-out '" + events.string() +
                                    "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<json> out;
        std::ifstream in(events);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }
    std::filesystem::path dir;
};

// What a person reads in the events of a settings scenario: clicks, the
// panel, the settings' preferences, the language of each setting of the
// texts, and each clip with whether it was heard.
std::vector<std::string> story(const std::vector<json>& events) {
    std::vector<std::string> out;
    for (const json& e : events) {
        const std::string kind = e["kind"];
        if (kind == "click") out.push_back("click " + e["button"].get<std::string>());
        if (kind == "active" && e["name"] == "SettingsPanel") out.push_back(e["active"] ? "panel open" : "panel closed");
        if (kind == "pref" && (e["key"] == "sound" || e["key"] == "vibration" || e["key"] == "language"))
            out.push_back("pref " + e["key"].get<std::string>() + "=" + e["value"].dump());
        if (kind == "texts")
            out.push_back("texts " + e["language"].get<std::string>() + " " + e["texts"]["TapToPlay"].get<std::string>() +
                          " / " + e["texts"]["Settings"].get<std::string>());
        if (kind == "sound") out.push_back(std::string(e.value("muted", false) ? "muted " : "heard ") + e["clip"].get<std::string>());
        if (kind == "vibrate") out.push_back("vibrate " + e["pulse"].get<std::string>());
        if (kind == "outcome") out.push_back("level " + e["level"].dump() + " " + e["result"].get<std::string>());
    }
    // A chain of dominoes is many clips: one line for a run of the same.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TEST_F(SettingsProgram, TheScenarioSwitchesSoundAndLanguageAndASecondRunStartsWithThem) {
    const std::vector<json> first =
        run(std::string(DOM_SOURCE_DIR) + "/examples/settings.jsonl", "C", "first");
    const std::vector<std::string> expected = {
        "texts en Tap to play / Settings",
        "click Settings",
        "panel open",
        "click Sound",
        "pref sound=0",
        "click Chinese",
        "pref language=\"zh\"",
        "texts zh 点击开始 / 设置",
        "click English",
        "pref language=\"en\"",
        "texts en Tap to play / Settings",
        "click CloseSettings",
        "panel closed",
        "click Play",
        "vibrate hit",
        "muted dominoesfalling",
        "level 1 won",
        "vibrate win",
        "muted complete",
    };
    EXPECT_EQ(story(first), expected);

    // The second run, on a Chinese system: the stored English and the sound
    // off hold from the first text and the first clip on; nothing is stored again.
    const auto win = dir / "win.jsonl";
    std::filesystem::copy_file(std::string(DOM_SOURCE_DIR) + "/examples/win-level-1.jsonl", win);
    const std::vector<std::string> second = story(run(win.string(), "zh_CN.UTF-8", "second"));
    const std::vector<std::string> expectedSecond = {
        "texts en Tap to play / Settings", "click Play",      "vibrate hit", "muted dominoesfalling",
        "level 1 won",                     "vibrate win",     "muted complete",
    };
    EXPECT_EQ(second, expectedSecond);
}

}  // namespace
