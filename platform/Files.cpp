/*
 * Resolves the app's folders, reads text files from them and replaces files atomically. A resource
 * lookup turns a name into a path under the resources folder and ends in readText(), so the size
 * limit and the byte order mark rule hold for resources too. The desktop class fixes both root
 * folders when constructed, but creates the data folder when its path is asked for.
 */
#include "platform/Files.h"

#include "platform/Log.h"
#include "platform/Services.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Callers append "/name" to the result, so "/data//" becomes "/data". The size check keeps the
// root "/" from shrinking to nothing.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> Files::readText(const std::string& path) const {
    std::error_code ec;
    // Directories and devices are refused here, before a size is asked of them. With the error
    // code overload a missing path gives false instead of an exception.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    if (size > kMaxTextBytes) {
        // insert() reports true just for a path not yet in the set, which limits the message to
        // one per path for this object.
        if (m_toldTooLarge.insert(path).second)
            Services::log().error(path + " is larger than " + std::to_string(kMaxTextBytes >> 20) + " MiB (" +
                                  std::to_string(size) + " bytes), not read");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // The source stream is tested, not `text`: inserting an empty buffer sets failbit on `text`,
    // and an empty file must still come back as an empty string.
    if (in.bad()) return std::nullopt;
    std::string out = std::move(text).str();
    // Read as UTF-8: a byte order mark is not part of the text.
    if (out.rfind("\xEF\xBB\xBF", 0) == 0) out.erase(0, 3);
    return out;
}

std::optional<std::string> Files::readResource(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    const fs::path root = resourcesPath();
    const fs::path exact = root / name;
    std::error_code ec;
    if (fs::is_regular_file(exact, ec)) return readText(exact.string());

    // "localizations/string" names localizations/string.<anything>; when
    // several exist the first in name order wins, so the choice is stable.
    const fs::path folder = exact.parent_path();
    // The whole last component is compared, dots included: "a.b" finds "a.b.txt", because stem()
    // strips just the last extension.
    const std::string stem = exact.filename().string();
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        if (file.stem().string() == stem && file.has_extension() && it->is_regular_file(ec))
            candidates.push_back(file);
    }
    if (candidates.empty()) return std::nullopt;
    // Directory iteration has no defined order; sorted, string.json wins over string.txt on each
    // machine.
    std::sort(candidates.begin(), candidates.end());
    return readText(candidates.front().string());
}

DesktopFiles::DesktopFiles(std::string assetsDir, std::string dataDir)
    : m_assets(withoutTrailingSlash(assetsDir.empty() ? "assets" : std::move(assetsDir))),
      m_data(withoutTrailingSlash(dataDir.empty() ? defaultDataDir() : std::move(dataDir))) {}

std::string DesktopFiles::streamingAssetsPath() const { return m_assets + "/streaming"; }

std::string DesktopFiles::resourcesPath() const { return m_assets + "/resources"; }

std::string DesktopFiles::persistentDataPath() const {
    std::error_code ec;
    fs::create_directories(m_data, ec);
    return m_data;
}

std::string defaultDataDir() {
    // XDG base directories: a relative XDG_DATA_HOME is invalid and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return withoutTrailingSlash(xdg) + "/dominoes";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withoutTrailingSlash(home) + "/.local/share/dominoes";
    std::error_code ec;
    return (fs::temp_directory_path(ec) / "dominoes").string();
}

bool writeFileAtomic(const std::string& path, const std::string& text) {
    // The temporary file sits beside the target because rename() can't cross file systems. The
    // process id keeps two processes from sharing one temporary file.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        // write() may take fewer bytes than asked, so the loop goes on from `done`; an interrupted
        // call is repeated with nothing advanced.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // The data reaches the disk before the name does, so a crash leaves
    // either the old file or the whole new one.
    ok = ok && ::fsync(fd) == 0;
    // close() stands first in the expression so that the descriptor is released even after an
    // earlier failure.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. The result stays true if this fails,
    // since the new file is already in place. A bare file name has no parent, hence ".".
    const std::string folder = fs::path(path).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace platform
