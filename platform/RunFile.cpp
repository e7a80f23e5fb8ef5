/*
 * Writes one run's lines to a file, flushing each, until the size bound is met or a write fails.
 * append() opens the file on demand through open(), which makes a single attempt. The full and
 * failed flags are never cleared, so once either is set later lines return at once.
 */
#include "platform/RunFile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {

RunFile::RunFile(std::string path, int64_t maxBytes, std::string fullNotice)
    : m_path(std::move(path)), m_maxBytes(maxBytes), m_fullNotice(std::move(fullNotice)) {}

RunFile::~RunFile() {
    if (m_file) std::fclose(m_file);
}

std::string RunFile::previousPath(const std::string& path) {
    const std::filesystem::path p(path);
    if (!p.has_extension()) return path + ".previous";
    std::filesystem::path previous = p;
    previous.replace_extension();
    return previous.string() + ".previous" + p.extension().string();
}

bool RunFile::open() {
    if (m_file || m_tried) return m_file != nullptr;
    m_tried = true;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(m_path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Must come before fopen, whose "w" mode would empty the last run's file.
    if (std::filesystem::exists(m_path, ec)) std::filesystem::rename(m_path, previousPath(m_path), ec);
    errno = 0;
    m_file = std::fopen(m_path.c_str(), "we");
    if (!m_file) {
        m_failed = true;
        m_error = errno;
    }
    return m_file != nullptr;
}

void RunFile::append(std::string_view line) {
    if (m_full || m_failed || !open()) return;
    // Room for the notice is kept back, so the file can always end with it.
    const auto bytes = static_cast<int64_t>(line.size()) + 1;
    const int64_t notice = m_fullNotice.empty() ? 0 : static_cast<int64_t>(m_fullNotice.size()) + 1;
    // With a bound of 100 and a 9-character notice (10 bytes with its newline), a 20-byte line
    // still fits at 70 written; at 71 the notice goes in instead and the file ends at 81.
    if (m_maxBytes > 0 && m_written + bytes + notice > m_maxBytes) {
        m_full = true;
        if (notice == 0 || m_written + notice > m_maxBytes) return;
        line = m_fullNotice;
    }
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), m_file) == line.size() &&
                         std::fputc('\n', m_file) != EOF && std::fflush(m_file) == 0;
    if (!written) {
        m_failed = true;
        // A short write may leave errno at 0, so EIO keeps error() non-zero after a failure.
        m_error = errno ? errno : EIO;
        return;
    }
    m_written += static_cast<int64_t>(line.size()) + 1;
}

}  // namespace platform
