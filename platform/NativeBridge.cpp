#include "platform/NativeBridge.h"

#include "platform/NativeCall.h"
#include "platform/RunFile.h"
#include "platform/Services.h"

namespace platform {

namespace {

class DesktopNativeBridge : public NativeBridge {
public:
    DesktopNativeBridge(std::string path, int64_t maxBytes)
        : m_file(std::move(path), maxBytes,
                 "{\"kind\":\"limit\",\"bytes\":" + std::to_string(maxBytes) +
                     ",\"text\":\"this file reached its limit; the rest of this run's calls are not kept here\"}") {}

    void callStatic(const std::string& className, const std::string& method,
                    const std::vector<NativeArg>& args) override {
        const nlohmann::ordered_json call = nativeCallEvent(className, method, args);
        append(maskedEvent(call, Services::log()));
        Services::events().record(call);
    }

private:
    // The file is made on the first call (the previous run's kept beside it,
    // platform/RunFile.h), so a run without native calls leaves the folder
    // as it was. A file that cannot be written is not the caller's concern:
    // the call has no result.
    void append(const nlohmann::ordered_json& call) {
        m_file.append(call.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
    }

    RunFile m_file;
};

}  // namespace

nlohmann::ordered_json nativeCallEvent(const std::string& className, const std::string& method,
                                       const std::vector<NativeArg>& args) {
    nlohmann::ordered_json call = {{"kind", "native"}, {"class", className}, {"method", method}};
    auto& list = call["args"] = nlohmann::ordered_json::array();
    for (const auto& arg : args) {
        if (const auto* text = std::get_if<std::string>(&arg)) list.push_back(*text);
        else if (const auto* number = std::get_if<int32_t>(&arg)) list.push_back(*number);
        else list.push_back(nullptr);
    }
    return call;
}

std::unique_ptr<NativeBridge> makeDesktopNativeBridge(const std::string& path, int64_t maxBytes) {
    return std::make_unique<DesktopNativeBridge>(path, maxBytes);
}

}  // namespace platform
