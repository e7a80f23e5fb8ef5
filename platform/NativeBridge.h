#pragma once
// Static calls to the maker's native Android class.
//
// NativeBridge is the seam where an Android build would make the call
// through JNI to the named class; this tree builds only the desktop bridge
// (makeDesktopNativeBridge), which appends each call as
// one JSON line {"kind": "native", "class": ..., "method": ..., "args": [...]}
// to "native_calls.jsonl" in the data folder and recorded in the events file
// (none as null, strings as strings, the count as a number). No call returns
// anything the caller uses.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

using NativeArg = std::variant<std::monostate, std::string, int32_t>;  // monostate = none

class NativeBridge {
public:
    virtual ~NativeBridge() = default;
    virtual void callStatic(const std::string& className, const std::string& method,
                            const std::vector<NativeArg>& args) = 0;
};

// Writes JSON lines to `path` (and to the events recorder, if installed): one
// run's file, the previous run's kept beside it, at most `maxBytes` (0: no
// bound) ending in one {"kind": "limit", ...} line when the bound is reached
// (platform/RunFile.h).
std::unique_ptr<NativeBridge> makeDesktopNativeBridge(const std::string& path, int64_t maxBytes = 0);

// Keeps every call; for tests.
class RecordingNativeBridge : public NativeBridge {
public:
    struct Call {
        std::string className;
        std::string method;
        std::vector<NativeArg> args;
    };
    void callStatic(const std::string& className, const std::string& method,
                    const std::vector<NativeArg>& args) override {
        calls.push_back({className, method, args});
    }
    std::vector<Call> calls;
};

}  // namespace platform
