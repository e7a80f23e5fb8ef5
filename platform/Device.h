#pragma once
// Device and app facts.
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform {

class Device {
public:
    virtual ~Device() = default;
    // Stable per machine and app; derived by hashing the machine id with the
    // app id, so it never exposes the machine id itself.
    virtual std::string deviceId() const = 0;
    virtual std::string appId() const = 0;
    virtual std::string appVersion() const = 0;
    // "English", "Chinese", "ChineseSimplified", "ChineseTraditional", other
    // language names, or "Unknown".
    virtual std::string systemLanguage() const = 0;
    // True when this run's language was given from outside (the command
    // line's --lang, the page's ?lang=): systemLanguage() answers with it,
    // and it wins over a language the player chose in an earlier run.
    virtual bool languageOverridden() const { return false; }
    virtual std::string platformName() const = 0;  // "Linux", "Android", ...
    virtual int screenWidth() const = 0;           // pixels
    virtual void quit() = 0;                       // asks the main loop to end
    virtual bool quitRequested() const = 0;
    // Opens http/https URLs with the desktop's opener, without a shell; false
    // for any other scheme or when no opener is there.
    virtual bool openUrl(const std::string& url) = 0;
};

// Desktop facts. languageOverride: "en", "zh", "zh-TW" or a language name;
// empty means from the locale (LC_ALL, LC_MESSAGES, LANG).
class DesktopDevice : public Device {
public:
    explicit DesktopDevice(std::string languageOverride = {});
    std::string deviceId() const override;
    std::string appId() const override;
    std::string appVersion() const override;
    std::string systemLanguage() const override;
    bool languageOverridden() const override { return !m_language.empty(); }
    std::string platformName() const override;
    int screenWidth() const override;
    void setScreenWidth(int width) { m_screenWidth = width; }
    void quit() override { m_quit = true; }
    bool quitRequested() const override { return m_quit; }
    // Spawns "xdg-open <url>" found on PATH; true when it started.
    bool openUrl(const std::string& url) override;

private:
    std::string m_language;
    std::vector<pid_t> m_openers;  // spawned openers not yet collected
    int m_screenWidth = 1280;
    bool m_quit = false;
};

// Maps a locale string ("zh_CN.UTF-8", "en_US", "zh_TW", "zh-Hant") or an
// override ("zh", "English") to a language name. Chinese with a territory or
// script is "ChineseSimplified"/"ChineseTraditional", bare "zh" is "Chinese";
// C/POSIX is "English"; empty or unknown is "Unknown".
std::string languageFromLocale(const std::string& locale);

}  // namespace platform
