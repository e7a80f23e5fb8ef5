#pragma once
// Step sequences as C++20 coroutines.
//
//   engine::Task download(std::string url) {
//       auto request = platform::Services::http().get(url);
//       co_await engine::waitFor(request);   // resumes when the request is done
//       co_await engine::nextFrame();        // resumes in the next frame
//       co_await otherSequence();            // runs a child sequence to its end
//   }
//   world.sequences().start(download(url), ownerObject);
//
// Contract
// - A Task is owning and move-only; it does nothing until started by a
//   Scheduler (or awaited by a running Task). start() runs it at once up to
//   its first wait, as game engines start coroutines.
// - The scheduler resumes waiting sequences once per frame, on the main
//   thread, in the frame's "step sequences" stage.
// - A sequence started with an owner is destroyed (with its whole chain of
//   children) at the first resume point after the owner is destroyed; its
//   code after the wait never runs. Destroying a pending Task is always safe.
// - g++ 12: bind lambdas to a variable before co_await-ing their result
//   (GCC PR 100611), and avoid reference parameters in sequences.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace platform {
class HttpRequest;
}

namespace engine {

struct TaskRoot;

class [[nodiscard]] Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        TaskRoot* root = nullptr;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_handle(h) {}
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const { return static_cast<bool>(m_handle); }
    bool done() const { return !m_handle || m_handle.done(); }
    Handle handle() const { return m_handle; }

    // Awaiting a Task runs it as a child and resumes the parent at its end.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
            child.promise().continuation = parent;
            child.promise().root = parent.promise().root;
            return child;
        }
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() const& noexcept { return {m_handle}; }

private:
    void reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

// One started sequence: the outermost Task and what its innermost waits on.
class Scheduler;

struct TaskRoot {
    Task task;
    Scheduler* scheduler = nullptr;
    bool hasOwner = false;
    Ref<GameObject> owner;
    std::coroutine_handle<> waiting;  // innermost suspended coroutine
    std::function<bool()> ready;      // when it may resume
    bool finished = false;
};

class Scheduler {
public:
    ~Scheduler();
    // Starts a sequence at once (it runs up to its first wait). Without an
    // owner it runs until it ends or the scheduler is cleared.
    void start(Task task);
    void start(Task task, GameObject& owner);
    // Resumes every sequence whose wait is over; ends those whose owner is gone.
    void tick(int64_t frame);
    size_t running() const { return m_roots.size(); }
    void clear();

    // The frame number the scheduler is at (for nextFrame).
    int64_t frame() const { return m_frame; }

private:
    void startRoot(std::unique_ptr<TaskRoot> root);
    void resume(TaskRoot& root, std::coroutine_handle<> h);
    std::vector<std::unique_ptr<TaskRoot>> m_roots;
    int64_t m_frame = 0;
    friend class World;
};

// Generic awaiter: resumes when `ready()` returns true (checked once a frame).
struct WaitUntil {
    std::function<bool()> ready;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) {
        TaskRoot* root = h.promise().root;
        root->waiting = h;
        root->ready = std::move(ready);
    }
    void await_resume() const noexcept {}
};

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h);
    void await_resume() const noexcept {}
};
inline NextFrame nextFrame() { return {}; }
// Resumes once the request is done (its result is then final).
WaitUntil waitFor(std::shared_ptr<platform::HttpRequest> request);

}  // namespace engine
