#pragma once
// The events file of `--events-out`: one JSON object per line, each with
// "frame" (the engine's frame count when it happened) and "kind" ("log",
// "scene", "active", "click", "sound", "outcome", "pref", "native", "ad", ...)
// plus fields of its own. docs/events.md lists the kinds.
//
// Threads: record() may be called from any thread (lines are written whole,
// in call order). Every text field passes through the log's secret mask.
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class Log;

class EventRecorder {
public:
    virtual ~EventRecorder() = default;
    // `event` must be an object with "kind"; "frame" is added.
    virtual void record(nlohmann::ordered_json event) = 0;
    void setFrame(int64_t frame) { m_frame = frame; }
    int64_t frame() const { return m_frame; }

protected:
    int64_t m_frame = 0;
};

class NullEventRecorder : public EventRecorder {
public:
    void record(nlohmann::ordered_json) override {}
};

class FileEventRecorder : public EventRecorder {
public:
    FileEventRecorder(const std::string& path, const Log& log);
    bool isOpen() const { return m_out.is_open(); }
    void record(nlohmann::ordered_json event) override;

private:
    std::mutex m_mutex;
    std::ofstream m_out;
    const Log& m_log;
};

}  // namespace platform
