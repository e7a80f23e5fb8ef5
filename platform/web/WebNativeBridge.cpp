#include <emscripten.h>

#include "platform/NativeCall.h"
#include "platform/Services.h"
#include "platform/web/Web.h"

// The page's hook: window.dominoesNative.callStatic(className, method, args)
// with args as an array (null, strings, numbers). A page without the hook
// loses nothing it could use: no call returns a result.
// clang-format off
EM_JS(void, dom_native_call, (const char* className, const char* method, const char* argsJson), {
    const hook = window.dominoesNative;
    if (!hook || typeof hook.callStatic !== "function") return;
    try {
        hook.callStatic(UTF8ToString(className), UTF8ToString(method), JSON.parse(UTF8ToString(argsJson)));
    } catch (e) {
        console.error("dominoesNative.callStatic failed:", e);
    }
});
// clang-format on

namespace platform {

namespace {

class WebNativeBridge : public NativeBridge {
public:
    void callStatic(const std::string& className, const std::string& method,
                    const std::vector<NativeArg>& args) override {
        const nlohmann::ordered_json call = nativeCallEvent(className, method, args);
        const nlohmann::ordered_json masked = maskedEvent(call, Services::log());
        const std::string list = masked["args"].dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
        dom_native_call(masked["class"].get<std::string>().c_str(), masked["method"].get<std::string>().c_str(),
                        list.c_str());
        Services::events().record(call);
    }
};

}  // namespace

std::unique_ptr<NativeBridge> makeWebNativeBridge() { return std::make_unique<WebNativeBridge>(); }

}  // namespace platform
