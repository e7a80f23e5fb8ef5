#pragma once
// Doubles and folders that several test suites share.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Device.h"

namespace testsupport {

// Device facts a test sets; opened URLs and quit requests are recorded.
class FakeDevice : public platform::Device {
public:
    std::string id = "device-1234";
    std::string app = "com.example.app";
    std::string version = "1.2.3";
    std::string language = "English";
    bool languageGiven = false;  // as --lang: the language wins over a stored choice
    int width = 1280;
    std::vector<std::string> openedUrls;
    bool quitAsked = false;

    std::string deviceId() const override { return id; }
    std::string appId() const override { return app; }
    std::string appVersion() const override { return version; }
    std::string systemLanguage() const override { return language; }
    bool languageOverridden() const override { return languageGiven; }
    std::string platformName() const override { return "Linux"; }
    int screenWidth() const override { return width; }
    void quit() override { quitAsked = true; }
    bool quitRequested() const override { return quitAsked; }
    bool openUrl(const std::string& url) override {
        openedUrls.push_back(url);
        return true;
    }
};

// A fresh folder for the running test, <tmp>/<prefix>-<pid>-<suite>-<test>,
// holding assets/streaming, assets/resources and data. The fixture removes it.
inline std::filesystem::path makeTestRoot(const std::string& prefix) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "assets" / "streaming");
    std::filesystem::create_directories(dir / "assets" / "resources");
    std::filesystem::create_directories(dir / "data");
    return dir;
}

// A JSON value nested `depth` arrays deep: "[[[1]]]" for 3. The hostile
// documents of the reader tests (100,000 deep overflowed the stack of every
// recursive copy and dump).
inline std::string nestedArrays(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + "1" + std::string(static_cast<size_t>(depth), ']');
}

}  // namespace testsupport
