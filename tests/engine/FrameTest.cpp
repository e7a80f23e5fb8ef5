/*
 * Drives a world frame by frame and checks the order of the frame's stages, the timing of the
 * behaviour hooks, immediate and deferred destruction, object lookup and the clocks. Recorders,
 * and in one test also physics, a sequence, a button and the main queue, write to the fixture's
 * shared journal, which is then compared as a whole, so an extra or misplaced line fails the test.
 * Clearing the journal between frames lets the next comparison cover one frame alone.
 */
#include "EngineFixture.h"

#include "engine/UI.h"

using namespace enginetest;
using engine::World;

namespace {

class RecordingPhysics : public engine::PhysicsSystem {
public:
    // Keeps a reference to the journal, which must outlive the world that owns this object; the
    // fixture declares the journal before the world for that reason.
    explicit RecordingPhysics(std::vector<std::string>& journal) : m_journal(journal) {}
    void simulate(World&, float) override { m_journal.push_back("physics"); }

private:
    std::vector<std::string>& m_journal;
};

// The wait comes before the push, so merely starting the sequence writes nothing. The loop has no
// exit: the sequence lasts until its owner drops it.
engine::Task recordEachFrame(std::vector<std::string>* journal) {
    for (;;) {
        co_await engine::nextFrame();
        journal->push_back("sequence");
    }
}

}  // namespace

TEST_F(EngineTest, FrameRunsItsStagesInTheDocumentedOrder) {
    world.setPhysics(std::make_unique<RecordingPhysics>(journal));
    auto& object = world.createObject("A");
    auto& recorder = addRecorder(object, "a");
    auto& button = world.createObject("Button").addComponent<engine::UIButton>();
    button.addListener([&] { journal.push_back("click"); });
    world.mainQueue().post([&] { journal.push_back("queue"); });
    world.sequences().start(recordEachFrame(&journal));
    // The recorder notes its update before calling this, so the journal holds four lines in the
    // first frame and one in the second. Both are under 10, so a "Doomed" object is created and
    // marked for destruction in each frame.
    recorder.onUpdate = [&] {
        if (journal.size() < 10) world.destroy(world.createObject("Doomed"));
    };
    // The click is only queued here. Its line appears after the clear below, which shows that the
    // listener runs inside the frame.
    world.input().queueClick("Button");
    journal.clear();  // awake ran at addComponent

    world.frame(1.0f / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"click", "queue", "a.start", "a.update", "sequence", "physics"}));
    EXPECT_EQ(world.find("Doomed"), nullptr) << "destroy() takes effect at the end of the frame";

    journal.clear();
    world.frame(1.0f / 60);
    // The click and the posted call were used up by the first frame and start runs once, so three
    // lines remain.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "sequence", "physics"}));
}

TEST_F(EngineTest, HooksFollowActivityAndEnabledFlags) {
    auto& parent = world.createObject("Parent");
    parent.setActive(false);
    auto& child = world.createObject("Child", &parent.transform());
    auto& recorder = addRecorder(child, "c");
    recorder.setEnabled(false);
    world.frame(0.016f);
    EXPECT_TRUE(journal.empty()) << "nothing runs on an inactive object, not even awake";

    parent.setActive(true);
    // Checked before the next frame: awake has to run inside setActive itself, not at the
    // following frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"c.awake"})) << "awake on first activation, enabled or not";
    world.frame(0.016f);
    EXPECT_EQ(journal.size(), 1u) << "a disabled behaviour neither starts nor updates";

    recorder.setEnabled(true);
    world.frame(0.016f);
    world.frame(0.016f);
    // The first frame after enabling gives both start and update, the second just an update.
    EXPECT_EQ(journal, (std::vector<std::string>{"c.awake", "c.start", "c.update", "c.update"}));
}

TEST_F(EngineTest, BehaviourCreatedDuringUpdateStartsNextFrame) {
    auto& spawner = addRecorder(world.createObject("Spawner"), "s");
    bool spawned = false;
    spawner.onUpdate = [&] {
        if (spawned) return;
        spawned = true;
        addRecorder(world.createObject("Late"), "late");
    };
    world.frame(0.016f);
    // No "late.awake" shows up because addRecorder attaches the journal after addComponent has
    // already run awake, and note() writes nothing while the journal is null.
    EXPECT_EQ(journal, (std::vector<std::string>{"s.start", "s.update"}));
    journal.clear();
    world.frame(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string>{"late.start", "s.update", "late.update"}))
        << "every pending start runs before the frame's updates";
}

// Start hooks change the set of objects while the starts are being run. The first frame must still
// reach b2, whose object comes after A, leave a2 and d1 for the second frame, and drop c1
// altogether.
TEST_F(EngineTest, HooksRunInObjectOrderThenComponentOrderWhateverAStartChanges) {
    auto& a = world.createObject("A");
    auto& b = world.createObject("B");
    auto& c = world.createObject("C");
    auto& a1 = addRecorder(a, "a1");
    addRecorder(b, "b1");
    addRecorder(c, "c1");
    a1.onStart = [&] {
        addRecorder(b, "b2");                         // an object whose turn is still to come: starts now
        addRecorder(a, "a2");                         // its own object, whose turn has come: next frame
        addRecorder(world.createObject("D"), "d1");   // a new object: next frame
        world.destroyImmediate(c);                    // gone before its turn: never runs
    };
    // Filters out other hooks, such as the destroy line of c1, and empties the journal, so each
    // call reports on the frame just run.
    auto startsAndUpdates = [&] {
        std::vector<std::string> out;
        for (const std::string& line : journal)
            if (line.ends_with(".start") || line.ends_with(".update")) out.push_back(line);
        journal.clear();
        return out;
    };
    world.frame(0.016f);
    EXPECT_EQ(startsAndUpdates(),
              (std::vector<std::string>{"a1.start", "b1.start", "b2.start", "a1.update", "b1.update", "b2.update"}));
    world.frame(0.016f);
    EXPECT_EQ(startsAndUpdates(), (std::vector<std::string>{"a2.start", "d1.start", "a1.update", "a2.update",
                                                            "b1.update", "b2.update", "d1.update"}))
        << "a component added later runs in its object's place";
}

TEST_F(EngineTest, DestroyNowAndAtEndOfFrame) {
    auto& a = world.createObject("A");
    auto& child = world.createObject("AChild", &a.transform());
    addRecorder(child, "child");
    engine::Ref<engine::GameObject> refA(&a), refChild(&child);
    world.destroyImmediate(a);
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refChild) << "children go with their parent";
    EXPECT_EQ(world.find("AChild"), nullptr);
    // The hook has run by the time destroyImmediate returns; no frame has passed yet.
    EXPECT_EQ(journal.back(), "child.destroy");

    auto& b = world.createObject("B");
    engine::Ref<engine::GameObject> refB(&b);
    world.destroy(b);
    EXPECT_TRUE(refB) << "still there until the end of the frame";
    world.frame(0.016f);
    EXPECT_FALSE(refB);
}

TEST_F(EngineTest, ObjectDestroyingItselfDuringUpdateIsSafe) {
    auto& self = addRecorder(world.createObject("Self"), "self");
    addRecorder(world.createObject("Next"), "next");
    // The component goes away from inside its own update, and the frame must still carry on to the
    // next object.
    self.onUpdate = [&] { world.destroyImmediate(self.gameObject()); };
    world.frame(0.016f);
    EXPECT_EQ(world.find("Self"), nullptr);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "next.update"), journal.end());
}

TEST_F(EngineTest, FindByNameAndTagSeesActiveObjectsOnly) {
    auto& dom1 = world.createObject("D1");
    dom1.setTag("Dom");
    auto& dom2 = world.createObject("D2");
    dom2.setTag("Dom");
    dom2.setActive(false);
    EXPECT_EQ(world.findAllWithTag("Dom").size(), 1u);
    EXPECT_EQ(world.find("D2"), nullptr);
    // Passing true makes find include inactive objects.
    EXPECT_EQ(world.find("D2", true), &dom2);
    EXPECT_EQ(world.findWithTag("Dom"), &dom1);
}

TEST_F(EngineTest, FrameTimeIsClampedAfterAStall) {
    world.frame(5.0f);
    EXPECT_FLOAT_EQ(world.time().deltaTime(), engine::Time::kMaxDeltaTime);
    world.frame(0.02f);
    EXPECT_FLOAT_EQ(world.time().deltaTime(), 0.02f);
    // The clamped step is what adds up: 0.1 for the stalled frame plus 0.02 gives 0.12, where the
    // raw times would give 5.02.
    EXPECT_NEAR(world.time().time(), 0.12, 1e-6);
    EXPECT_EQ(world.time().frameCount(), 2);
}

TEST_F(EngineTest, VirtualClockFollowsFrames) {
    platform::ManualClock clock(platform::ticksFromLocal(2026, 1, 1, 12, 0, 0));
    world.setVirtualClock(&clock);
    int64_t start = clock.localNowTicks();
    for (int i = 0; i < 60; ++i) world.frame(1.0f / 60);
    // Sixty steps of 1/60 second make one second. The tolerance leaves room for the rounding of
    // the float step and of whole ticks.
    EXPECT_NEAR(static_cast<double>(clock.localNowTicks() - start) / platform::kTicksPerSecond, 1.0, 1e-4);
}
