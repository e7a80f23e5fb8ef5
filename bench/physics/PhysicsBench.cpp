// Cost of a whole domino chain, from the push until the last domino has
// fallen: Bullet's bare step against our whole headless frame, on the same
// worlds and for the same number of frames.
//
//   BareBullet/N   stepSimulation(1/60, 8, 1/120) on the Bullet world alone,
//                  the dominoes without settling, Bullet's own settings
//                  (the baseline)
//   EngineFrame/N  World::frame(1/60): updates, fixed steps, transform
//                  write-back, contact and trigger callbacks, settling
//   PhysicsStep/N  Physics::simulate(1/60) alone (the frame without the
//                  object loop of the world)
//   IdleFrame/N    World::frame(1/60) after the chain has fallen and every
//                  domino has settled: the floor of a
//                  frame in which nothing moves; one iteration is 60 frames
//   IdleBare/N     Bullet's bare step on that same rested world, every
//                  settled body in Bullet's world (as without parking)
// N dominoes (40 ... 1000) in a line with a detector volume over it and the
// ball rolling into the first one. One iteration is one whole chain: the
// frames from the push until the last domino has fallen, the larger count of
// the two worlds (with and without settling), the same for every family. The
// world is built untimed before each iteration. At the end a table gives the
// time per frame and the frame / bare ratios (lowest time of the repetitions;
// for the rested worlds the median of the repetitions when there are several).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BestRuns.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "game/DominoSetup.h"
#include "platform/Services.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMaxFrames = 60 * 600;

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
    std::vector<GameObject*> dominoes;

    ChainWorld(int count, bool settling) {
        physics = &Physics::install(*world);
        float length = float(count - 1) * DominoSetup::kSpacing;
        GameObject& floor = world->createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 1 + length / 2});
        auto& floorBox = floor.addComponent<BoxCollider>();
        floorBox.size = {20, 1, length + 40};
        floorBox.friction = DominoSetup::kFriction;
        for (int i = 0; i < count; ++i) {
            GameObject& d = world->createObject("Dom" + std::to_string(i));
            d.setTag("Dom");
            d.transform().setPosition({0, DominoSetup::kHeight / 2, 1.0f + float(i) * DominoSetup::kSpacing});
            DominoSetup::makeDomino(d);
            d.getComponent<Rigidbody>()->canSettle = settling;
            dominoes.push_back(&d);
        }
        GameObject& volume = world->createObject("Detector");
        volume.transform().setPosition({0, (DominoSetup::kDetectorBottom + DominoSetup::kDetectorTop) / 2, 1 + length / 2});
        auto& volumeBox = volume.addComponent<BoxCollider>();
        volumeBox.size = {2, DominoSetup::kDetectorTop - DominoSetup::kDetectorBottom, length + 2};
        volumeBox.isTrigger = true;
        volume.addComponent<Counter>();
        GameObject& ball = world->createObject("Ball");
        ball.setTag("Player");
        ball.transform().setPosition({0, DominoSetup::kBallRadius, -0.5f});
        DominoSetup::makeBall(ball);
        physics->sync();
        ball.getComponent<Rigidbody>()->setVelocity({0, 0, DominoSetup::kBallSpeed});
    }
    bool fallen() const {
        return std::all_of(dominoes.begin(), dominoes.end(),
                           [](GameObject* d) { return DominoSetup::isFallen(d->transform()); });
    }
};

std::unique_ptr<platform::ScopedServices> quietServices() {
    auto set = std::make_unique<platform::ServiceSet>();
    set->log = std::make_unique<platform::Log>();
    return std::make_unique<platform::ScopedServices>(std::move(set));
}

// Frames from the push until the last domino has fallen, the larger of the
// two worlds (measured once per size).
int chainFrames(int count) {
    static std::map<int, int> known;
    auto it = known.find(count);
    if (it != known.end()) return it->second;
    int most = 0;
    for (bool settling : {false, true}) {
        ChainWorld w(count, settling);
        int frames = 0;
        while (!w.fallen() && frames < kMaxFrames) {
            w.world->frame(kFrame);
            ++frames;
        }
        most = std::max(most, frames);
    }
    return known[count] = most;
}

enum class Mode { Bare, Frame, Physics };

void run(benchmark::State& state, Mode mode) {
    auto services = quietServices();
    const int count = int(state.range(0));
    const int frames = chainFrames(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<ChainWorld>(count, mode != Mode::Bare);
        // The baseline is Bullet's world as it comes: every box recomputed
        // each step.
        if (mode == Mode::Bare) w->physics->bulletWorld().setForceUpdateAllAabbs(true);
        state.ResumeTiming();
        for (int frame = 0; frame < frames; ++frame) {
            switch (mode) {
            case Mode::Bare: w->physics->bulletWorld().stepSimulation(kFrame, 8, 1.0f / 120.0f); break;
            case Mode::Frame: w->world->frame(kFrame); break;
            case Mode::Physics: w->physics->simulate(*w->world, kFrame); break;
            }
        }
        state.PauseTiming();
        // (The bare step writes no transforms back.)
        if (mode != Mode::Bare && !w->fallen()) {
            state.SkipWithError("the chain did not fall end to end");
            break;
        }
        w.reset();
        state.ResumeTiming();
    }
    state.counters["chainFrames"] = frames;
}

// The world of a chain that has fallen and come to rest: every domino
// settled (at most a minute of frames after the fall).
std::unique_ptr<ChainWorld> restedChain(int count) {
    auto w = std::make_unique<ChainWorld>(count, true);
    for (int frame = 0; frame < kMaxFrames && !w->fallen(); ++frame) w->world->frame(kFrame);
    auto rested = [&] {
        for (GameObject* d : w->dominoes)
            if (d->getComponent<Rigidbody>()->rest() == Rigidbody::Rest::Moving) return false;
        return true;
    };
    for (int frame = 0; frame < 60 * 60 && !rested(); ++frame) w->world->frame(kFrame);
    return w;
}

void idle(benchmark::State& state, bool bare) {
    auto services = quietServices();
    auto w = restedChain(int(state.range(0)));
    state.counters["parked"] = w->physics->parkedCount();
    if (bare) w->physics->unparkAll();
    for (auto _ : state)
        for (int frame = 0; frame < 60; ++frame) {
            if (bare) w->physics->bulletWorld().stepSimulation(kFrame, 8, 1.0f / 120.0f);
            else w->world->frame(kFrame);
        }
}

void IdleFrame(benchmark::State& state) { idle(state, false); }
void IdleBare(benchmark::State& state) { idle(state, true); }

void BareBullet(benchmark::State& state) { run(state, Mode::Bare); }
void EngineFrame(benchmark::State& state) { run(state, Mode::Frame); }
void PhysicsStep(benchmark::State& state) { run(state, Mode::Physics); }

#define CHAIN_SIZES ->Arg(40)->Arg(150)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)
BENCHMARK(BareBullet) CHAIN_SIZES;
BENCHMARK(EngineFrame) CHAIN_SIZES;
BENCHMARK(PhysicsStep) CHAIN_SIZES;
#define IDLE_SIZES ->Arg(40)->Arg(150)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond)
BENCHMARK(IdleFrame) IDLE_SIZES;
BENCHMARK(IdleBare) IDLE_SIZES;

// The console report, then the ratios of each family to the bare step.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred &&
                r.run_name.function_name.rfind("Idle", 0) == 0)
                m_idleMedian[{r.run_name.function_name, std::stoi(r.run_name.args)}] = r.GetAdjustedCPUTime();
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.run_name.function_name;
            const int n = std::stoi(r.run_name.args);
            double ms = r.GetAdjustedCPUTime();
            auto& best = m_best[{name, n}];
            if (best == 0 || ms < best) best = ms;
            if (name.rfind("Idle", 0) == 0) {
                auto& idle = m_idle[{name, n}];
                if (idle == 0 || ms < idle) idle = ms;
                continue;
            }
            auto frames = r.counters.find("chainFrames");
            if (frames != r.counters.end()) m_frames[n] = frames->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nWhole chains, lowest CPU time of the repetitions:\n");
        std::printf("%6s %7s %12s %12s %12s %12s %12s\n", "N", "frames", "bare us/f", "frame us/f", "physics us/f",
                    "frame/bare", "physics/bare");
        for (auto& [n, frames] : m_frames) {
            double bare = m_best[{"BareBullet", n}], frame = m_best[{"EngineFrame", n}],
                   physics = m_best[{"PhysicsStep", n}];
            auto perFrame = [&](double ms) { return ms > 0 ? ms * 1000.0 / frames : 0.0; };
            auto ratio = [&](double ms) { return bare > 0 && ms > 0 ? ms / bare : 0.0; };
            std::printf("%6d %7.0f %12.1f %12.1f %12.1f %12.3f %12.3f\n", n, frames, perFrame(bare), perFrame(frame),
                        perFrame(physics), ratio(frame), ratio(physics));
        }
        std::printf("A ratio below 1 is settling: our fallen dominoes become fixed shapes, while the bare\n"
                    "world's fallen line leans domino on domino, one island that Bullet keeps awake.\n");
        if (m_idle.empty()) return;
        const bool median = !m_idleMedian.empty();
        auto& idle = median ? m_idleMedian : m_idle;
        std::printf("\nAt rest (the chain fallen and settled), per frame, %s CPU time of the repetitions:\n",
                    median ? "median" : "lowest");
        std::printf("%6s %12s %12s %12s %14s %14s\n", "N", "frame us/f", "bare us/f", "frame/bare", "frame / N=40",
                    "bare / N=40");
        const double first = idle[{"IdleFrame", 40}] / 60.0, firstBare = idle[{"IdleBare", 40}] / 60.0;
        for (auto& [key, us] : idle) {
            if (key.first != "IdleFrame") continue;
            double frame = us / 60.0, bare = idle[{"IdleBare", key.second}] / 60.0;
            std::printf("%6d %12.2f %12.2f %12.2f %14.2f %14.2f\n", key.second, frame, bare, bare > 0 ? frame / bare : 0.0,
                        first > 0 ? frame / first : 0.0, firstBare > 0 ? bare / firstBare : 0.0);
        }
    }

private:
    std::map<std::pair<std::string, int>, double> m_idle;        // per iteration of 60 frames
    std::map<std::pair<std::string, int>, double> m_idleMedian;  // the same, median of the repetitions
    std::map<std::pair<std::string, int>, double> m_best;
    std::map<int, double> m_frames;
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return benchsupport::runBenchmarks(argc, argv, reporter);
}
