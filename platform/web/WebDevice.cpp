/*
 * Answers the game's device questions in the browser through small JavaScript functions. Text
 * comes back as a buffer allocated on the JavaScript side, which taken() copies and frees; numbers
 * come back directly. The methods add the fallbacks and checks on the C++ side.
 */
#include <emscripten.h>

#include <cstdlib>

#include "platform/web/Web.h"

// clang-format off
EM_JS(char*, dom_device_id, (), {
    const key = "dominoes.device-id";
    let id = null;
    try { id = window.localStorage.getItem(key); } catch (e) {}
    if (!id || !/^[0-9a-f]{32}$/.test(id)) {
        // 16 bytes at two hex digits each give the 32 characters the check above expects; padStart
        // turns 10 into "0a" rather than "a".
        const bytes = new Uint8Array(16);
        crypto.getRandomValues(bytes);
        id = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
        // If storage is blocked the id is still returned, but a later visit gets a new one.
        try { window.localStorage.setItem(key, id); } catch (e) {}
    }
    const size = lengthBytesUTF8(id) + 1;
    const out = _malloc(size);
    stringToUTF8(id, out, size);
    return out;
});
EM_JS(char*, dom_browser_language, (), {
    const language = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    const size = lengthBytesUTF8(language) + 1;
    const out = _malloc(size);
    stringToUTF8(language, out, size);
    return out;
});
EM_JS(int, dom_canvas_width, (), {
    const canvas = Module.canvas;
    return canvas ? canvas.width : 0;
});
EM_JS(int, dom_open_url, (const char* url), {
    const w = window.open(UTF8ToString(url), "_blank", "noopener");
    return w === null ? 0 : 1;
});
// clang-format on

namespace platform {

namespace {

// Takes ownership of the buffer, so call it once per pointer; null gives an empty string.
std::string taken(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

}  // namespace

WebDevice::WebDevice(std::string languageOverride) : m_language(std::move(languageOverride)) {}

// A random id made on the first visit and kept with the page's storage: the
// browser gives a page no stable machine fact, and none should leak.
std::string WebDevice::deviceId() const {
    // Static, so the page is asked once and the id stays the same for the run even without
    // storage.
    static const std::string id = taken(dom_device_id());
    return id;
}

std::string WebDevice::appId() const { return DOM_APP_ID; }

std::string WebDevice::appVersion() const { return DOM_APP_VERSION; }

std::string WebDevice::systemLanguage() const {
    // The override is normalized the same way as the browser's own language.
    if (!m_language.empty()) return languageFromLocale(m_language);
    return languageFromLocale(taken(dom_browser_language()));
}

int WebDevice::screenWidth() const {
    const int width = dom_canvas_width();
    // Stands in when there is no canvas or its width is still 0.
    return width > 0 ? width : 1280;
}

bool WebDevice::openUrl(const std::string& url) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    return dom_open_url(url.c_str()) != 0;
}

}  // namespace platform
