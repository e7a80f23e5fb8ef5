#include "engine/Audio.h"
#include "engine/MainThreadQueue.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "platform/ProcessState.h"
#include "platform/Services.h"

namespace engine {

void AudioSource::playOneShot(const std::string& clip) { world().notifySound(clip, gameObject()); }

bool UIButton::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // Copy: a listener may load a scene or remove listeners.
    auto listeners = m_listeners;
    for (auto& listener : listeners) listener();
    return true;
}

int64_t Time::localNowTicks() const { return platform::Services::clock().localNowTicks(); }

double Time::monotonicSeconds() const { return platform::Services::clock().monotonicSeconds(); }

void MainThreadQueue::post(Work work) {
    std::lock_guard lock(m_mutex);
    m_work.push_back(std::move(work));
}

void MainThreadQueue::addHandOver(std::function<void()> handOver) {
    std::lock_guard lock(m_handOverMutex);
    m_handOvers.push_back(std::move(handOver));
}

size_t MainThreadQueue::drain() {
    {
        std::lock_guard lock(m_handOverMutex);
        for (auto& handOver : m_handOvers) handOver();
    }
    std::vector<Work> work;
    {
        std::lock_guard lock(m_mutex);
        work.swap(m_work);
    }
    for (auto& w : work) w();
    return work.size();
}

size_t MainThreadQueue::pending() const {
    std::lock_guard lock(m_mutex);
    return m_work.size();
}

// Never destroyed: a network's callback thread may still post while the
// process exits, after every static destructor of ours has run.
MainThreadQueue& MainThreadQueue::global() {
    static MainThreadQueue* queue = new MainThreadQueue;
    return *queue;
}

namespace {
// Work posted to the process's queue runs, with its owners already gone, so
// none of it reaches the next test. The hand-overs stay (they are wired once).
[[maybe_unused]] const bool kResetQueue = platform::ProcessState::add(
    "MainThreadQueue", platform::ProcessState::kQueue, [] { MainThreadQueue::global().drain(); });
}  // namespace

}  // namespace engine
