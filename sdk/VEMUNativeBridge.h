#pragma once
// The bridge to the maker's native Android class.
//
// VEMUJavaClass is a handle to one native class, made once from its name and
// reused for the life of the process (VEMUManager and VEMUReport each keep
// their own). Every call goes through platform::Services::native(): on
// Android that is the JNI bridge of the platform layer, on desktop a bridge
// that appends each call as one JSON line to a file in the data folder and to
// the events file; tests install platform::RecordingNativeBridge.
//
// VEMUNative holds the six operations of "com.dravix.olumen.DRXInterfManager"
// with their ordered arguments; no other SDK code calls the native side.
// None passes as a null argument, texts as strings, the count as a 32-bit
// integer. No call returns anything, nothing is logged about its outcome, and
// the calls are made on every platform. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/NativeBridge.h"
#include "sdk/VEMUUtil.h"

class VEMUJavaClass {
public:
    explicit VEMUJavaClass(std::string className) : m_className(std::move(className)) {}
    const std::string& className() const { return m_className; }
    void callStatic(const std::string& method, const std::vector<platform::NativeArg>& args) const;

private:
    std::string m_className;
};

namespace VEMUNative {

constexpr const char* CLASS_NAME = "com.dravix.olumen.DRXInterfManager";

// "reportEvent": none, vendor ("umeng"), event name, parameter text.
void reportEvent(const VEMUJavaClass& cls, const std::string& vendor, const std::string& eventName,
                 const std::string& paramText);
// "setGBConfig": none, configuration text.
void setGBConfig(const VEMUJavaClass& cls, const VEMUString& config);
// "shareString": none, subject, body.
void shareString(const VEMUJavaClass& cls, const VEMUString& subject, const VEMUString& body);
// "mailString": none, address, subject, body.
void mailString(const VEMUJavaClass& cls, const VEMUString& address, const VEMUString& subject,
                const VEMUString& body);
// "Quit": the name of one of the caller's scene objects.
void quit(const VEMUJavaClass& cls, const VEMUString& objectName);
// "setAppRunCount": the run count.
void setAppRunCount(const VEMUJavaClass& cls, int32_t appRunCount);

}  // namespace VEMUNative
