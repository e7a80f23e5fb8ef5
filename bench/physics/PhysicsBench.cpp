// Cost of a frame of a running domino chain: Bullet's bare step against our
// whole headless frame, on the same worlds.
//
//   BareBullet/N   stepSimulation(1/60, 8, 1/120) on the Bullet world alone
//   EngineFrame/N  World::frame(1/60): updates, fixed steps, transform
//                  write-back, contact and trigger callbacks
//   PhysicsStep/N  Physics::simulate(1/60) alone (the frame without the
//                  object loop of the world)
// N dominoes (40, 150) in a line with a detector volume over it and the ball
// rolling into the first one. Each iteration is one 1/60 s frame; the world
// is built again (untimed) when its chain has fallen, so every measured frame
// is one of a running chain.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "game/DominoSetup.h"
#include "platform/Services.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

class Counter : public Behaviour {
public:
    int exits = 0;
    void onTriggerExit(Collider& other) override {
        if (other.gameObject().compareTag("Dom")) ++exits;
    }
};

struct ChainWorld {
    std::unique_ptr<World> world = std::make_unique<World>();
    Physics* physics = nullptr;
    Counter* detector = nullptr;
    std::vector<GameObject*> dominoes;

    explicit ChainWorld(int count) {
        physics = &Physics::install(*world);
        GameObject& floor = world->createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        auto& floorBox = floor.addComponent<BoxCollider>();
        floorBox.size = {20, 1, 400};
        floorBox.friction = DominoSetup::kFriction;
        for (int i = 0; i < count; ++i) {
            GameObject& d = world->createObject("Dom" + std::to_string(i));
            d.setTag("Dom");
            d.transform().setPosition({0, DominoSetup::kHeight / 2, 1.0f + i * DominoSetup::kSpacing});
            DominoSetup::makeDomino(d);
            dominoes.push_back(&d);
        }
        float length = (count - 1) * DominoSetup::kSpacing;
        GameObject& volume = world->createObject("Detector");
        volume.transform().setPosition({0, (DominoSetup::kDetectorBottom + DominoSetup::kDetectorTop) / 2, 1 + length / 2});
        auto& volumeBox = volume.addComponent<BoxCollider>();
        volumeBox.size = {2, DominoSetup::kDetectorTop - DominoSetup::kDetectorBottom, length + 2};
        volumeBox.isTrigger = true;
        detector = &volume.addComponent<Counter>();
        GameObject& ball = world->createObject("Ball");
        ball.setTag("Player");
        ball.transform().setPosition({0, DominoSetup::kBallRadius, -0.5f});
        DominoSetup::makeBall(ball);
        physics->sync();
        ball.getComponent<Rigidbody>()->setVelocity({0, 0, DominoSetup::kBallSpeed});
    }
    bool fallen() const {
        for (GameObject* d : dominoes)
            if (!DominoSetup::isFallen(d->transform())) return false;
        return true;
    }
};

std::unique_ptr<platform::ScopedServices> quietServices() {
    auto set = std::make_unique<platform::ServiceSet>();
    set->log = std::make_unique<platform::Log>();
    return std::make_unique<platform::ScopedServices>(std::move(set));
}

// Frames from the push until the last domino has fallen (measured once).
int chainFrames(int count) {
    ChainWorld w(count);
    int frames = 0;
    while (!w.fallen() && frames < 60 * 120) {
        w.world->frame(kFrame);
        ++frames;
    }
    return frames;
}

enum class Mode { Bare, Frame, Physics };

void run(benchmark::State& state, Mode mode) {
    auto services = quietServices();
    int count = int(state.range(0));
    int frames = chainFrames(count);
    auto w = std::make_unique<ChainWorld>(count);
    int frame = 0;
    for (auto _ : state) {
        if (frame == frames) {
            state.PauseTiming();
            w = std::make_unique<ChainWorld>(count);
            frame = 0;
            state.ResumeTiming();
        }
        switch (mode) {
        case Mode::Bare: w->physics->bulletWorld().stepSimulation(kFrame, 8, 1.0f / 120.0f); break;
        case Mode::Frame: w->world->frame(kFrame); break;
        case Mode::Physics: w->physics->simulate(*w->world, kFrame); break;
        }
        ++frame;
    }
    state.counters["chainFrames"] = frames;
}

void BareBullet(benchmark::State& state) { run(state, Mode::Bare); }
void EngineFrame(benchmark::State& state) { run(state, Mode::Frame); }
void PhysicsStep(benchmark::State& state) { run(state, Mode::Physics); }

BENCHMARK(BareBullet)->Arg(40)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineFrame)->Arg(40)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhysicsStep)->Arg(40)->Arg(150)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
