#pragma once
// The platform services of the browser build (WebAssembly). Each one keeps
// the contract of its interface (platform/Preferences.h, Http.h, Device.h,
// NativeBridge.h); what the browser changes is said here.
//
// - Preferences: the page's localStorage, one entry per key under the
//   prefix "dominoes:" ("s:" + text or "i:" + decimal). localStorage is
//   written synchronously, so a write is kept once it returns, across
//   reloads and a closed tab. A stored value that is not one of the two
//   forms reads as absent, with one warning line per key; without storage
//   (blocked by the browser) the run keeps its values in memory (one error
//   line), as the desktop does when its file cannot open.
// - HTTP: the browser's fetch, polled on the main thread like the desktop
//   client: the same caps and timeouts (the connect timeout runs until the
//   response headers arrive), the same outcomes; the error text of a network
//   failure is the browser's. Cross-origin servers must send CORS headers.
//   Redirects are the browser's (followed, or refused as an HTTP error with
//   status 0 when the options say not to follow).
// - Device: a random device id kept in localStorage ("dominoes.device-id"),
//   the language of ?lang= or the browser's, the canvas width, openUrl() as
//   a new tab (http and https only).
// - Haptics: navigator.vibrate where the browser offers it (not Safari).
// - Native bridge: window.dominoesNative.callStatic(className, method, args)
//   on the page (docs/web.md), plus the events file record as on desktop.
#include <memory>
#include <string>

#include "platform/Device.h"
#include "platform/Haptics.h"
#include "platform/Http.h"
#include "platform/NativeBridge.h"
#include "platform/Preferences.h"

namespace platform {

class Log;

std::unique_ptr<Preferences> openWebPreferences(Log& log);
std::unique_ptr<HttpClient> makeFetchHttpClient();
std::unique_ptr<NativeBridge> makeWebNativeBridge();
// navigator.vibrate, where the browser has it.
std::unique_ptr<Haptics> makeWebHaptics();

class WebDevice : public Device {
public:
    // languageOverride as DesktopDevice's; empty: the browser's language.
    explicit WebDevice(std::string languageOverride = {});
    std::string deviceId() const override;
    std::string appId() const override;
    std::string appVersion() const override;
    std::string systemLanguage() const override;
    bool languageOverridden() const override { return !m_language.empty(); }
    std::string platformName() const override { return "WebGL"; }
    int screenWidth() const override;
    void quit() override { m_quit = true; }
    bool quitRequested() const override { return m_quit; }
    bool openUrl(const std::string& url) override;

private:
    std::string m_language;
    bool m_quit = false;
};

}  // namespace platform
