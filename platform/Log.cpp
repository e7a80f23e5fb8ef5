/*
 * Passes each log line, with registered secrets masked, to the sinks in the order they were added.
 * One lock covers the sink list and the calls into it, another the secrets; a sink may mask while
 * the first is held, so code holding the secret lock must not wait for the first. The file sink
 * reports its own trouble straight to stderr, since logging from inside a sink would wait on the
 * lock its caller holds.
 */
#include "platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/RunFile.h"

namespace platform {

const char* channelName(LogChannel channel) {
    switch (channel) {
        case LogChannel::Ordinary: return "ordinary";
        case LogChannel::Warning: return "warning";
        case LogChannel::Error: return "error";
    }
    // Reached only by a value outside the enumerators.
    return "ordinary";
}

void Log::write(LogChannel channel, std::string_view line) {
    // Masked before the sink lock is taken, so a sink that masks again
    // (the events file) never waits on a lock this thread holds.
    const std::string masked = mask(line);
    std::lock_guard lock(m_mutex);
    for (const auto& sink : m_sinks) sink->write(channel, masked);
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
    // write() calls through each pointer unchecked, so a null one is kept out here.
    if (!sink) return;
    std::lock_guard lock(m_mutex);
    m_sinks.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(m_mutex);
    // Compares pointers, and drops each entry of a sink that was added more than once.
    std::erase(m_sinks, sink);
}

void Log::clearSinks() {
    std::lock_guard lock(m_mutex);
    m_sinks.clear();
}

void Log::addSecret(std::string secret) {
    if (secret.empty()) return;
    std::lock_guard lock(m_secretMutex);
    if (std::find(m_secrets.begin(), m_secrets.end(), secret) == m_secrets.end())
        m_secrets.push_back(std::move(secret));
}

std::string Log::mask(std::string_view line) const {
    std::lock_guard lock(m_secretMutex);
    if (m_secrets.empty()) return std::string(line);

    // Mark every byte covered by any occurrence of any secret first, then
    // replace each covered run once: replacing secret by secret would let a
    // shorter secret split a longer overlapping one and leave part of it.
    std::vector<bool> covered(line.size(), false);
    bool any = false;
    for (const auto& secret : m_secrets) {
        // The search moves on by one byte, not by the secret's length, so occurrences that overlap
        // themselves count: "aba" in "ababa" is found at 0 and 2, covering all 5 bytes.
        for (size_t at = line.find(secret); at != std::string_view::npos; at = line.find(secret, at + 1)) {
            std::fill(covered.begin() + static_cast<std::ptrdiff_t>(at),
                      covered.begin() + static_cast<std::ptrdiff_t>(at + secret.size()), true);
            any = true;
        }
    }
    if (!any) return std::string(line);

    // With secrets "abc" and "bcd", the line "xabcdy" has bytes 1 to 4 covered and comes out as
    // "x***y"; touching occurrences also share one mark.
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        if (!covered[i]) {
            out += line[i++];
            continue;
        }
        out += "***";
        while (i < line.size() && covered[i]) ++i;
    }
    return out;
}

void StderrLogSink::write(LogChannel channel, const std::string& line) {
    FILE* out = channel == LogChannel::Ordinary ? stdout : stderr;
    std::fprintf(out, "[%s] %s\n", channelName(channel), line.c_str());
    std::fflush(out);
}

struct FileLogSink::Impl {
    explicit Impl(const std::string& path, int64_t maxBytes)
        : file(path, maxBytes,
               "[warning] log: this file reached its limit of " + std::to_string(maxBytes) +
                   " bytes; the rest of this run is not kept here"),
          maxBytes(maxBytes) {}
    RunFile file;
    int64_t maxBytes;
    bool toldFull = false;
    bool toldFailed = false;
};

FileLogSink::FileLogSink(const std::string& path, int64_t maxBytes)
    : m_impl(std::make_unique<Impl>(path, maxBytes)) {
    m_impl->file.open();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
FileLogSink::~FileLogSink() = default;

bool FileLogSink::isOpen() const { return m_impl->file.isOpen(); }

bool FileLogSink::failed() const { return m_impl->file.failed(); }

void FileLogSink::write(LogChannel channel, const std::string& line) {
    RunFile& file = m_impl->file;
    file.append(std::string("[") + channelName(channel) + "] " + line);
    if (file.full() && !m_impl->toldFull) {
        m_impl->toldFull = true;
        std::fprintf(stderr, "[warning] log: %s reached its limit of %lld bytes; the rest of this run's log is not kept\n",
                     file.path().c_str(), static_cast<long long>(m_impl->maxBytes));
    }
    // Asks for an open file too, so one that could not be made gives no message here.
    if (file.failed() && file.isOpen() && !m_impl->toldFailed) {
        m_impl->toldFailed = true;
        std::fprintf(stderr, "[error] log: cannot write %s: %s; the rest of this run's log is lost\n",
                     file.path().c_str(), std::strerror(file.error()));
    }
}

void CaptureLogSink::write(LogChannel channel, const std::string& line) {
    // The log's lock covers only its own calls into this sink, not a test reading the lines
    // meanwhile, so the list has a lock too.
    std::lock_guard lock(m_mutex);
    m_lines.push_back({channel, line});
}

std::vector<CaptureLogSink::Line> CaptureLogSink::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<std::string> CaptureLogSink::texts() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_lines.size());
    for (const auto& l : m_lines) out.push_back(l.text);
    return out;
}

bool CaptureLogSink::contains(std::string_view fragment) const {
    std::lock_guard lock(m_mutex);
    // The fragment must lie within one line; an empty one matches as soon as a line is kept.
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

void CaptureLogSink::clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

}  // namespace platform
