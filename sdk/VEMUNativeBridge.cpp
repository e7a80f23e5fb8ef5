/*
 * Turns each VEMUNative operation into a method name and an ordered argument list, then hands both
 * with the class name to the platform's native bridge. Optional texts pass through arg, which
 * keeps an absent text distinct from an empty one.
 */
#include "sdk/VEMUNativeBridge.h"

#include "platform/Services.h"

namespace {
platform::NativeArg arg(const VEMUString& s) {
    // std::monostate is the variant's none. An empty but present string goes on as text.
    if (!s) return std::monostate{};
    return *s;
}
const platform::NativeArg kNone = std::monostate{};
}  // namespace

void VEMUJavaClass::callStatic(const std::string& method, const std::vector<platform::NativeArg>& args) const {
    platform::Services::native().callStatic(m_className, method, args);
}

namespace VEMUNative {

void reportEvent(const VEMUJavaClass& cls, const std::string& vendor, const std::string& eventName,
                 const std::string& paramText) {
    cls.callStatic("reportEvent", {kNone, vendor, eventName, paramText});
}

void setGBConfig(const VEMUJavaClass& cls, const VEMUString& config) {
    cls.callStatic("setGBConfig", {kNone, arg(config)});
}

void shareString(const VEMUJavaClass& cls, const VEMUString& subject, const VEMUString& body) {
    cls.callStatic("shareString", {kNone, arg(subject), arg(body)});
}

void mailString(const VEMUJavaClass& cls, const VEMUString& address, const VEMUString& subject,
                const VEMUString& body) {
    cls.callStatic("mailString", {kNone, arg(address), arg(subject), arg(body)});
}

// Quit and setAppRunCount have no leading none, unlike the other four operations, so their value
// is the first argument.
void quit(const VEMUJavaClass& cls, const VEMUString& objectName) { cls.callStatic("Quit", {arg(objectName)}); }

void setAppRunCount(const VEMUJavaClass& cls, int32_t appRunCount) {
    cls.callStatic("setAppRunCount", {appRunCount});
}

}  // namespace VEMUNative
