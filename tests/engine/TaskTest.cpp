/*
 * Runs small coroutines through the world's scheduler, frame by frame, and checks when their code
 * runs and when they are destroyed. The coroutines report through pointers to the test's own
 * locals: a log, a flag or a count. Those locals must therefore outlive the sequence that writes
 * to them.
 */
#include "EngineFixture.h"

#include "platform/Http.h"

using namespace enginetest;

namespace {

// As a local of a coroutine it lives in the coroutine's frame, so the count drops when the body
// ends and also when a suspended frame is destroyed.
struct Probe {
    int* alive;
    explicit Probe(int* a) : alive(a) { ++*alive; }
    ~Probe() { --*alive; }
};

engine::Task child(std::vector<std::string>* log) {
    log->push_back("child begins");
    co_await engine::nextFrame();
    log->push_back("child ends");
}

engine::Task parent(std::vector<std::string>* log) {
    log->push_back("parent begins");
    co_await child(log);
    log->push_back("parent after child");
    co_await engine::nextFrame();
    log->push_back("parent ends");
}

// Despite its name it ends after two frames; a test that wants it cut short has to do so before
// then.
engine::Task waitForever(int* alive, bool* after) {
    Probe probe(alive);
    co_await engine::nextFrame();
    co_await engine::nextFrame();
    *after = true;
}

engine::Task nested(int* alive, bool* after) {
    Probe probe(alive);
    co_await waitForever(alive, after);
}

// A request that a test finishes by hand.
class FakeRequest : public platform::HttpRequest {
public:
    // Only sets the outcome and resumes nothing, so the waiting sequence goes on in the next
    // frame.
    void finish() { m_result.outcome = platform::HttpOutcome::Success; }
};

engine::Task waitRequest(std::shared_ptr<platform::HttpRequest> request, bool* done) {
    co_await engine::waitFor(request);
    *done = true;
}

}  // namespace

TEST_F(EngineTest, SequenceRunsToItsFirstWaitAtOnceThenOneStepPerFrame) {
    std::vector<std::string> log;
    world.sequences().start(parent(&log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent begins", "child begins"}));
    world.frame(0.016f);
    EXPECT_EQ(log.back(), "parent after child") << "a finished child resumes its parent in the same step";
    world.frame(0.016f);
    EXPECT_EQ(log.back(), "parent ends");
    EXPECT_EQ(world.sequences().running(), 0u);
}

TEST_F(EngineTest, SequenceWaitsForItsRequest) {
    auto request = std::make_shared<FakeRequest>();
    bool done = false;
    world.sequences().start(waitRequest(request, &done));
    world.frame(0.016f);
    world.frame(0.016f);
    EXPECT_FALSE(done);
    request->finish();
    world.frame(0.016f);
    EXPECT_TRUE(done);
}

TEST_F(EngineTest, SequenceWhoseOwnerIsDestroyedWhileWaitingIsDestroyedWithItsChildren) {
    int alive = 0;
    bool after = false;
    auto& owner = world.createObject("Owner");
    world.sequences().start(nested(&alive, &after), owner);
    // One probe in nested and one in waitForever, both suspended.
    EXPECT_EQ(alive, 2);
    world.destroyImmediate(owner);
    // Three frames are one more than waitForever needs, so a surviving chain would have set the
    // flag.
    world.frame(0.016f);
    world.frame(0.016f);
    world.frame(0.016f);
    EXPECT_FALSE(after) << "code after the wait never runs";
    EXPECT_EQ(alive, 0) << "every frame of the chain is destroyed";
    EXPECT_EQ(world.sequences().running(), 0u);
}

TEST_F(EngineTest, SequenceWithoutOwnerSurvivesSceneObjects) {
    int alive = 0;
    bool after = false;
    world.sequences().start(waitForever(&alive, &after));
    world.frame(0.016f);
    world.frame(0.016f);
    EXPECT_TRUE(after);
    EXPECT_EQ(alive, 0);
}

TEST_F(EngineTest, PendingSequencesAreReleasedWithTheScheduler) {
    int alive = 0;
    bool after = false;
    {
        // The inner scope ends the scheduler while the counter its probes write to still exists.
        engine::Scheduler scheduler;
        scheduler.start(nested(&alive, &after));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}
