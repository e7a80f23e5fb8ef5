#pragma once
// The three folders of the app: shipped files ("streaming assets", read-only),
// packaged text resources (read-only, looked up without extension) and the
// persistent data folder (read-write, XDG data home on desktop).
#include <optional>
#include <set>
#include <string>

namespace platform {

class Files {
public:
    virtual ~Files() = default;
    virtual std::string streamingAssetsPath() const = 0;  // no trailing slash
    virtual std::string resourcesPath() const = 0;
    virtual std::string persistentDataPath() const = 0;    // created on first use

    // Whole file as UTF-8 text; none when missing, unreadable or larger than
    // kMaxTextBytes (every caller logs its own line for none). A file over
    // the limit is also said, once per path: "<path> is larger than 16 MiB
    // (N bytes), not read", so it never reads as a missing file.
    virtual std::optional<std::string> readText(const std::string& path) const;
    static constexpr unsigned long long kMaxTextBytes = 16ull << 20;
    // Packaged resource by name without extension ("localizations/string"):
    // the first file named so with any extension, or exactly so. None if absent.
    virtual std::optional<std::string> readResource(const std::string& name) const;

private:
    mutable std::set<std::string> m_toldTooLarge;
};

class DesktopFiles : public Files {
public:
    // assetsDir holds streaming/ and resources/; dataDir empty means
    // $XDG_DATA_HOME/dominoes (or ~/.local/share/dominoes).
    DesktopFiles(std::string assetsDir, std::string dataDir);
    std::string streamingAssetsPath() const override;
    std::string resourcesPath() const override;
    std::string persistentDataPath() const override;

private:
    std::string m_assets;
    std::string m_data;
};

// Default data folder as described above.
std::string defaultDataDir();

// Writes text to path through a temporary file renamed over it; false on failure.
bool writeFileAtomic(const std::string& path, const std::string& text);

}  // namespace platform
