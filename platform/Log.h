#pragma once
// Log service: three channels (ordinary, warning, error) and any number of sinks.
//
// Contract
// - write() formats nothing: the caller passes the whole line.
// - Every registered secret is replaced by "***" in every line before any sink
//   sees it (stderr, log file, test capture, the events file). Register a secret
//   before the first line that may carry it.
// - Threads: write() and addSecret() may be called from any thread; sinks are
//   called under the log's lock, one line at a time, so a sink needs no lock of
//   its own and must not log. A sink may call mask() (the secrets have a lock
//   of their own), which is how the events file masks its other fields.
// - Overlapping secrets are masked as one run: "***" replaces the union of
//   every occurrence of every secret.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogChannel { Ordinary, Warning, Error };

const char* channelName(LogChannel channel);  // "ordinary", "warning", "error"

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogChannel channel, const std::string& line) = 0;
};

class Log {
public:
    void write(LogChannel channel, std::string_view line);
    void ordinary(std::string_view line) { write(LogChannel::Ordinary, line); }
    void warning(std::string_view line) { write(LogChannel::Warning, line); }
    void error(std::string_view line) { write(LogChannel::Error, line); }

    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    void clearSinks();

    // Masks `secret` (if non-empty) in every later line.
    void addSecret(std::string secret);
    std::string mask(std::string_view line) const;  // the line as sinks would get it

private:
    mutable std::mutex m_mutex;        // guards m_sinks and the calls into them
    std::vector<std::shared_ptr<LogSink>> m_sinks;
    mutable std::mutex m_secretMutex;  // guards m_secrets
    std::vector<std::string> m_secrets;
};

// Writes "[channel] line" to stderr (warning and error) or stdout (ordinary).
class StderrLogSink : public LogSink {
public:
    void write(LogChannel channel, const std::string& line) override;
};

// Writes "[channel] line" to one run's log file (platform/RunFile.h): the
// previous run's file is kept beside it, each line is flushed, and past
// `maxBytes` (0: no bound) one notice line ends the file. A file that cannot
// be made makes a sink that drops its lines (isOpen() false). The notice at
// the bound, and a line that cannot be written (the rest are then dropped),
// are also said once on stderr, as "[warning] log: ..." / "[error] log: ...":
// the file cannot carry them.
class FileLogSink : public LogSink {
public:
    explicit FileLogSink(const std::string& path, int64_t maxBytes = 0);
    ~FileLogSink() override;
    void write(LogChannel channel, const std::string& line) override;
    bool isOpen() const;
    bool failed() const;  // a line could not be written; the file misses the rest

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Keeps every line; for tests.
class CaptureLogSink : public LogSink {
public:
    struct Line {
        LogChannel channel;
        std::string text;
    };
    void write(LogChannel channel, const std::string& line) override;
    std::vector<Line> lines() const;
    std::vector<std::string> texts() const;  // every line's text, in order
    bool contains(std::string_view fragment) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

}  // namespace platform
