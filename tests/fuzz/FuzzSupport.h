#pragma once
// What every fuzz target shares: a fresh set of platform services per input
// (a log without sinks, memory preferences, files served from memory), so
// that one input leaves nothing behind for the next.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Services.h"

namespace fuzz {

// Shipped files and packaged resources by name; anything else is missing.
class MemoryFiles : public platform::Files {
public:
    std::map<std::string, std::string> streaming;  // "gbcfg.json" -> text
    std::map<std::string, std::string> resources;  // "localizations/string" -> text

    std::string streamingAssetsPath() const override { return "/fuzz/streaming"; }
    std::string resourcesPath() const override { return "/fuzz/resources"; }
    std::string persistentDataPath() const override { return "/fuzz/data"; }
    std::optional<std::string> readText(const std::string& path) const override {
        const std::string prefix = streamingAssetsPath() + "/";
        if (path.rfind(prefix, 0) != 0) return std::nullopt;
        auto it = streaming.find(path.substr(prefix.size()));
        return it == streaming.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<std::string> readResource(const std::string& name) const override {
        auto it = resources.find(name);
        return it == resources.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Installs the services for one input and puts the previous ones back.
class Services {
public:
    explicit Services(std::unique_ptr<MemoryFiles> files, const std::string& language = "en") : m_files(files.get()) {
        auto set = std::make_unique<platform::ServiceSet>();
        set->log = std::make_unique<platform::Log>();
        set->prefs = std::make_unique<platform::MemoryPreferences>();
        set->files = std::move(files);
        set->device = std::make_unique<platform::DesktopDevice>(language);
        m_scope = std::make_unique<platform::ScopedServices>(std::move(set));
    }
    MemoryFiles& files() { return *m_files; }

private:
    MemoryFiles* m_files;
    std::unique_ptr<platform::ScopedServices> m_scope;
};

inline std::string text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// An input of two documents: the bytes before the first NUL and those after
// it; without a NUL, none and the whole input.
inline std::pair<std::optional<std::string>, std::string> split(std::string_view input) {
    const size_t nul = input.find('\0');
    if (nul == std::string_view::npos) return {std::nullopt, std::string(input)};
    return {std::string(input.substr(0, nul)), std::string(input.substr(nul + 1))};
}

}  // namespace fuzz
