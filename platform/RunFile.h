#pragma once
// One run's file in the data folder (the log, the native calls), kept to a
// bounded size, with the previous run's file kept beside it.
//
// Contract
// - The first open() moves an existing file at `path` to previousPath(path)
//   (replacing the one there) and starts an empty file: the folder holds this
//   run's and the previous run's, never more.
// - append() adds the line and a newline and flushes, so a crashed run keeps
//   every line up to the crash. It opens the file first if needed.
// - Bounded: the file never grows past `maxBytes` (0 or less: no bound).
//   Room for `fullNotice` is kept back: the line that would leave no room
//   for it is replaced by it, and every later line of the run is dropped.
// - A file that cannot be made drops its lines: the caller's work goes on.
//   A write that fails (a full disk, a link to /dev/full) ends the file's
//   lines too; failed() and error() tell the owner, which says so.
// - Not thread-safe: one owner, or the owner's lock (the log calls its sinks
//   under its own).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

class RunFile {
public:
    RunFile(std::string path, int64_t maxBytes, std::string fullNotice);
    ~RunFile();
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;

    bool open();  // true when the file is open (made now or before)
    bool isOpen() const { return m_file != nullptr; }
    void append(std::string_view line);
    bool full() const { return m_full; }
    // The file could not be made, or a line could not be written: the rest
    // of the run's lines are dropped. error() is the errno of the failure.
    bool failed() const { return m_failed; }
    int error() const { return m_error; }
    const std::string& path() const { return m_path; }

    // "dir/dominoes.log" -> "dir/dominoes.previous.log";
    // "dir/native_calls.jsonl" -> "dir/native_calls.previous.jsonl"; no extension: + ".previous".
    static std::string previousPath(const std::string& path);

private:
    std::string m_path;
    int64_t m_maxBytes;
    std::string m_fullNotice;
    FILE* m_file = nullptr;
    bool m_tried = false;
    bool m_full = false;
    bool m_failed = false;
    int m_error = 0;
    int64_t m_written = 0;
};

}  // namespace platform
