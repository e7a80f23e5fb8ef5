#pragma once
// A network's own callback thread: closures posted to it run there one at a
// time, in the order posted. The "TopOn" and "Admob" libraries deliver every
// callback this way, so their listeners are called off the main thread.
//
// Threads: post() and waitIdle() from any thread. The destructor runs what
// is still queued, then joins.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform::ads {

class CallbackThread {
public:
    explicit CallbackThread(std::string name);
    ~CallbackThread();
    CallbackThread(const CallbackThread&) = delete;
    CallbackThread& operator=(const CallbackThread&) = delete;

    void post(std::function<void()> work);
    // Blocks until everything posted so far has run.
    void waitIdle();
    uint64_t delivered() const;
    bool isCallbackThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    std::string m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeup;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    uint64_t m_delivered = 0;
    std::thread m_thread;
};

}  // namespace platform::ads
