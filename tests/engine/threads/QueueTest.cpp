#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/MainThreadQueue.h"

// Many threads post while the main thread drains: every item runs exactly
// once, on the draining thread, in each poster's own order.
TEST(MainThreadQueue, ManyPostingThreadsLoseNothing) {
    engine::MainThreadQueue queue;
    constexpr int kThreads = 8;
    constexpr int kEach = 5000;
    std::vector<int> lastSeen(kThreads, -1);
    int total = 0;
    bool ordered = true;
    const auto mainThread = std::this_thread::get_id();
    bool wrongThread = false;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                queue.post([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) wrongThread = true;
                    if (lastSeen[t] + 1 != i) ordered = false;
                    lastSeen[t] = i;
                    ++total;
                });
            }
            ++finished;
        });
    }
    while (finished.load() < kThreads) queue.drain();
    for (auto& th : threads) th.join();
    queue.drain();
    EXPECT_EQ(total, kThreads * kEach);
    EXPECT_TRUE(ordered);
    EXPECT_FALSE(wrongThread);
    EXPECT_EQ(queue.pending(), 0u);
}

// A source with a thread of its own hands its work over at the start of a
// drain: what that thread was given before the drain runs in it, never a
// drain later, however slow the thread is.
TEST(MainThreadQueue, AHandOverPostsBeforeTheDrainRuns) {
    engine::MainThreadQueue queue;
    std::atomic<bool> given{false}, posted{false};
    int ran = 0;
    std::thread worker([&] {
        while (!given.load()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a busy machine
        queue.post([&] { ++ran; });
        posted = true;
    });
    queue.addHandOver([&] {
        while (given.load() && !posted.load()) std::this_thread::yield();
    });
    given = true;  // the worker now holds work for the main thread
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(ran, 1);
    worker.join();
}
