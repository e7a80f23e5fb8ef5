/*
 * Turns game events and log lines into JSON lines with secrets masked. A log line enters through
 * the sink, which wraps it as an event and hands it to the recorder. The recorder builds a new
 * object with the current frame first, masks the other values recursively and serializes the
 * result, then takes the lock to write it.
 */
#include "platform/Events.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

// Rebuilds containers element by element, so strings at any depth reach the mask while the
// caller's event stays unchanged. Numbers, booleans and null fall through to the last return as
// they are.
nlohmann::ordered_json maskedEvent(const nlohmann::ordered_json& event, const Log& log) {
    if (event.is_string()) return log.mask(event.get_ref<const std::string&>());
    if (event.is_array()) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& element : event) out.push_back(maskedEvent(element, log));
        return out;
    }
    if (event.is_object()) {
        auto out = nlohmann::ordered_json::object();
        for (auto it = event.begin(); it != event.end(); ++it) out[it.key()] = maskedEvent(it.value(), log);
        return out;
    }
    return event;
}

FileEventRecorder::FileEventRecorder(const std::string& path, const Log& log)
    : m_out(path, std::ios::out | std::ios::trunc | std::ios::binary), m_path(path), m_log(log) {}

void FileEventRecorder::record(nlohmann::ordered_json event) {
    assert(event.is_object() && event.contains("kind"));
    if (!event.is_object()) return;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["frame"] = frame();
    for (auto it = event.begin(); it != event.end(); ++it) {
        if (it.key() != "frame") line[it.key()] = maskedEvent(it.value(), m_log);
    }
    // An indent of -1 keeps the object on one line, and line breaks inside strings are escaped, so
    // one event can't spread over two lines.
    const std::string text = line.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    std::lock_guard lock(m_mutex);
    if (!m_out.is_open() || m_failed) return;
    // Cleared so that a stale code from an earlier call isn't reported as the cause; EIO stands in
    // when the stream fails without setting one.
    errno = 0;
    m_out << text << '\n';
    m_out.flush();
    if (!m_out) {
        const int cause = errno ? errno : EIO;
        m_failed = true;
        std::fprintf(stderr, "dominoes: cannot write the events file %s: %s; the rest of this run's events are lost\n",
                     m_path.c_str(), std::strerror(cause));
    }
}

void EventLogSink::write(LogChannel channel, const std::string& line) {
    m_events.record({{"kind", "log"}, {"channel", channelName(channel)}, {"text", line}});
}

}  // namespace platform
