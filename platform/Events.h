#pragma once
// The events file of `--events-out`: one JSON object per line, each with
// "frame" (the engine's frame count when it happened) and "kind" ("log",
// "scene", "active", "click", "sound", "outcome", "pref", "native", "ad", ...)
// plus fields of its own. docs/events.md lists the kinds.
//
// Threads: record() may be called from any thread (lines are written whole,
// in call order). Every text field passes through the log's secret mask.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace platform {

class EventRecorder {
public:
    virtual ~EventRecorder() = default;
    // `event` must be an object with "kind"; "frame" is added.
    virtual void record(nlohmann::ordered_json event) = 0;
    // The engine sets the frame count once per frame; other threads read it.
    void setFrame(int64_t frame) { m_frame.store(frame, std::memory_order_relaxed); }
    int64_t frame() const { return m_frame.load(std::memory_order_relaxed); }

protected:
    std::atomic<int64_t> m_frame{0};
};

class NullEventRecorder : public EventRecorder {
public:
    void record(nlohmann::ordered_json) override {}
};

// Writes to `path` (truncated when opened), one line per event, flushed after
// each. Objects' "frame" comes first, then "kind" and the event's other
// members in their order; an event's own "frame" is replaced. Every string
// (in arrays and nested objects too) is masked with `log`, which must outlive
// the recorder. Never throws: invalid UTF-8 is replaced, not refused.
//
// A line that cannot be written (a full disk, /dev/full) is said once on
// stderr; the later events are dropped and failed() answers true.
class FileEventRecorder : public EventRecorder {
public:
    FileEventRecorder(const std::string& path, const Log& log);
    bool isOpen() const { return m_out.is_open(); }
    void record(nlohmann::ordered_json event) override;
    bool failed() const { return m_failed.load(); }

private:
    std::mutex m_mutex;
    std::ofstream m_out;
    std::string m_path;
    const Log& m_log;
    std::atomic<bool> m_failed{false};
};

// Log sink that records every line as {"kind": "log", "channel": ...,
// "text": ...} with `events` (which must outlive the sink).
class EventLogSink : public LogSink {
public:
    explicit EventLogSink(EventRecorder& events) : m_events(events) {}
    void write(LogChannel channel, const std::string& line) override;

private:
    EventRecorder& m_events;
};

// `event` with every string value passed through log.mask(); keys unchanged.
nlohmann::ordered_json maskedEvent(const nlohmann::ordered_json& event, const Log& log);

}  // namespace platform
