#pragma once
// The one door by which another thread's work reaches game or SDK state.
// post() is safe from any thread; the engine drains the queue once per frame
// on the main thread (frame stage 2), running work in the order it was posted.
// Work posted while draining runs in the next frame.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    using Work = std::function<void()>;
    void post(Work work);
    // Runs everything posted so far; returns how many ran.
    size_t drain();
    size_t pending() const;

    // The process's queue, drained by the world's frame; network events post here.
    static MainThreadQueue& global();

private:
    mutable std::mutex m_mutex;
    std::vector<Work> m_work;
};

}  // namespace engine
