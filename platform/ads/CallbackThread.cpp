/*
 * Runs posted closures on one dedicated thread, one at a time and in order. post() fills the queue
 * that run() empties, and one mutex guards the queue, the flags and the count.
 */
#include "platform/ads/CallbackThread.h"

namespace platform::ads {

// m_thread is the last member declared, so the mutex, queue and flags exist before run() starts.
CallbackThread::CallbackThread(std::string name) : m_name(std::move(name)), m_thread([this] { run(); }) {}

CallbackThread::~CallbackThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wakeup.notify_all();
    m_thread.join();
}

void CallbackThread::post(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_wakeup.notify_one();
}

void CallbackThread::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

uint64_t CallbackThread::delivered() const {
    std::lock_guard lock(m_mutex);
    return m_delivered;
}

void CallbackThread::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wakeup.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty()) break;  // stopping and drained
        auto work = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        work();
        // Frees the captures while m_busy is still set, so waitIdle() returns only after they are
        // gone.
        work = nullptr;
        lock.lock();
        m_busy = false;
        ++m_delivered;
        if (m_queue.empty()) m_idle.notify_all();
    }
    m_idle.notify_all();
}

}  // namespace platform::ads
