// The browser build has one thread: a network's "callback thread" is the
// page's task queue. post() queues the work and schedules one task that runs
// everything queued, in order, after the current frame's code returns, so
// listeners still run outside the caller's stack as they do on a thread.
// waitIdle() runs what is queued at once.
#include <emscripten.h>

#include <set>

#include "platform/ads/CallbackThread.h"

namespace platform::ads {

namespace {

std::set<CallbackThread*>& live() {
    static std::set<CallbackThread*> threads;
    return threads;
}

}  // namespace

CallbackThread::CallbackThread(std::string name) : m_name(std::move(name)) { live().insert(this); }

CallbackThread::~CallbackThread() {
    m_stop = true;
    waitIdle();
    live().erase(this);
}

void CallbackThread::post(std::function<void()> work) {
    m_queue.push_back(std::move(work));
    if (m_busy) return;  // a drain is already scheduled
    m_busy = true;
    emscripten_async_call(
        [](void* self) {
            auto* thread = static_cast<CallbackThread*>(self);
            if (live().count(thread) && !thread->m_stop) thread->run();
        },
        this, 0);
}

void CallbackThread::waitIdle() { run(); }

uint64_t CallbackThread::delivered() const { return m_delivered; }

void CallbackThread::run() {
    m_busy = false;
    while (!m_queue.empty()) {
        auto work = std::move(m_queue.front());
        m_queue.pop_front();
        work();
        ++m_delivered;
    }
}

}  // namespace platform::ads
