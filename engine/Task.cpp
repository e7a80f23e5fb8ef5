/*
 * Runs coroutines as root sequences and polls their waits. A suspended coroutine leaves its handle
 * and a ready test in the TaskRoot that its whole chain shares, and tick() resumes that handle
 * when the test passes. Finished roots are erased after the loop, so indices hold while sequences
 * run.
 */
#include "engine/Task.h"

#include "platform/Http.h"

namespace engine {

void NextFrame::await_suspend(std::coroutine_handle<Task::promise_type> h) {
    TaskRoot* root = h.promise().root;
    root->waiting = h;
    // A wait begun in frame 7 gets target 8, so the same tick cannot resume it again.
    int64_t target = root->scheduler->frame() + 1;
    Scheduler* scheduler = root->scheduler;
    root->ready = [scheduler, target] { return scheduler->frame() >= target; };
}

WaitUntil waitFor(std::shared_ptr<platform::HttpRequest> request) {
    return WaitUntil{[request] { return !request || request->isDone(); }};
}

Scheduler::~Scheduler() { clear(); }

void Scheduler::start(Task task) {
    auto root = std::make_unique<TaskRoot>();
    root->task = std::move(task);
    startRoot(std::move(root));
}

void Scheduler::start(Task task, GameObject& owner) {
    auto root = std::make_unique<TaskRoot>();
    root->task = std::move(task);
    root->hasOwner = true;
    root->owner = Ref<GameObject>(&owner);
    startRoot(std::move(root));
}

void Scheduler::startRoot(std::unique_ptr<TaskRoot> root) {
    if (!root->task.valid() || root->task.done()) return;
    root->scheduler = this;
    root->task.handle().promise().root = root.get();
    TaskRoot& ref = *root;
    m_roots.push_back(std::move(root));
    resume(ref, ref.task.handle());
}

void Scheduler::resume(TaskRoot& root, std::coroutine_handle<> h) {
    // Cleared before resuming, because the coroutine's next wait fills both in again.
    root.waiting = {};
    root.ready = nullptr;
    h.resume();
    if (root.task.done()) root.finished = true;
}

void Scheduler::tick(int64_t frame) {
    m_frame = frame;
    // By index: sequences may start others while they run.
    for (size_t i = 0; i < m_roots.size(); ++i) {
        TaskRoot& root = *m_roots[i];
        if (root.finished) continue;
        if (root.hasOwner && !root.owner) {
            root.finished = true;
            continue;
        }
        if (root.waiting && root.ready && root.ready()) resume(root, root.waiting);
    }
    std::erase_if(m_roots, [](const std::unique_ptr<TaskRoot>& r) { return r->finished; });
}

void Scheduler::clear() {
    // Destroying a root destroys its whole chain of children.
    auto roots = std::move(m_roots);
    // The list is already empty when the coroutines' locals are destroyed, so their destructors
    // never meet a half-destroyed root in it.
    m_roots.clear();
    roots.clear();
}

}  // namespace engine
