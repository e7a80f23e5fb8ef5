#include "platform/NativeBridge.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/NativeCall.h"
#include "platform/Services.h"

namespace platform {

namespace {

class DesktopNativeBridge : public NativeBridge {
public:
    explicit DesktopNativeBridge(std::string path) : m_path(std::move(path)) {}
    ~DesktopNativeBridge() override {
        if (m_file) std::fclose(m_file);
    }

    void callStatic(const std::string& className, const std::string& method,
                    const std::vector<NativeArg>& args) override {
        const nlohmann::ordered_json call = nativeCallEvent(className, method, args);
        append(maskedEvent(call, Services::log()));
        Services::events().record(call);
    }

private:
    // The file is made on the first call, so a run without native calls
    // leaves no trace in the data folder. A file that cannot be written is
    // not the caller's concern: the call has no result.
    void append(const nlohmann::ordered_json& call) {
        if (!m_file) {
            std::error_code ec;
            const auto parent = std::filesystem::path(m_path).parent_path();
            if (!parent.empty()) std::filesystem::create_directories(parent, ec);
            m_file = std::fopen(m_path.c_str(), "ae");
            if (!m_file) return;
        }
        const std::string line = call.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
        std::fprintf(m_file, "%s\n", line.c_str());
        std::fflush(m_file);
    }

    std::string m_path;
    FILE* m_file = nullptr;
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

std::unique_ptr<NativeBridge> makeDesktopNativeBridge(const std::string& path) {
    return std::make_unique<DesktopNativeBridge>(path);
}

}  // namespace platform
