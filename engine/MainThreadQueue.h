#pragma once
// The one door by which another thread's work reaches game or SDK state.
// post() is safe from any thread; the engine drains the queue once per frame
// on the main thread (frame stage 2), running work in the order it was posted.
// Work posted while draining runs in the next frame.
//
// Hand-overs: a source whose own threads still carry work for the main
// thread (the ad networks' callback threads) registers a hand-over, which
// every drain calls first, on the main thread; it returns once that work
// has been posted. So whatever such a thread was given before a frame is run
// by that frame, however busy the machine is and whatever clock the game
// runs.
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
    // Called at the start of every drain, in the order added; never removed.
    void addHandOver(std::function<void()> handOver);

    // The process's queue, drained by the world's frame; network events post here.
    static MainThreadQueue& global();

private:
    mutable std::mutex m_mutex;
    std::vector<Work> m_work;
    std::mutex m_handOverMutex;
    std::vector<std::function<void()>> m_handOvers;
};

}  // namespace engine
