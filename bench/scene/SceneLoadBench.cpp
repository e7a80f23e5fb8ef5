// Cost of loading and unloading a large scene: N empty objects (a name and
// nothing else) read from a scene file, built, then unloaded by loading an
// empty scene. One iteration is the load and the unload; the files are
// written once before the runs.
//
//   LoadUnload/N   World::loadSceneNow(N objects) + loadSceneNow(empty)
//   Unload/N       the unload alone (the load untimed)
//
// At the end a table gives the time per object and the ratio of each N to
// half of it (2.0 is linear; a pass over the object list per object makes
// it about 4). Both scenes stay under the 8 MiB scene limit up to 200,000.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/support/BestRuns.h"
#include "engine/World.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path dir = fs::temp_directory_path() / ("bench-scene-" + std::to_string(::getpid()));
    return dir;
}

std::string sceneFile(int objects) {
    const fs::path path = folder() / ("scene" + std::to_string(objects) + ".json");
    if (!fs::exists(path)) {
        fs::create_directories(folder());
        std::ofstream out(path);
        out << "{\"name\": \"s" << objects << "\", \"objects\": [";
        for (int i = 0; i < objects; ++i) out << (i ? "," : "") << "{\"name\": \"o" << i << "\"}";
        out << "]}";
    }
    return path.string();
}

struct SceneWorld {
    engine::World world;
    explicit SceneWorld(int objects) {
        engine::BuildOrder order;
        order.setScenes({sceneFile(0), sceneFile(objects)});
        world.setBuildOrder(std::move(order));
    }
};

void LoadUnload(benchmark::State& state) {
    SceneWorld s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!s.world.loadSceneNow(1) || !s.world.loadSceneNow(0)) state.SkipWithError("scene refused");
    }
}

void Unload(benchmark::State& state) {
    SceneWorld s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        if (!s.world.loadSceneNow(1)) state.SkipWithError("scene refused");
        state.ResumeTiming();
        s.world.loadSceneNow(0);
    }
}

#define SCENE_SIZES ->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(0.5)
BENCHMARK(LoadUnload) SCENE_SIZES;
BENCHMARK(Unload) SCENE_SIZES;

class RatioReporter : public benchsupport::BestRunsReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nLowest CPU time of the repetitions; ratio: this N against N/2 (2.0 is linear)\n");
        std::printf("%-12s %8s %10s %12s %8s\n", "family", "N", "ms", "us/object", "ratio");
        for (const auto& [key, ms] : bests()) {
            const double half = best(key.first, key.second / 2);
            const double ratio = half > 0 ? ms / half : 0;
            std::printf("%-12s %8d %10.1f %12.3f %8.2f\n", key.first.c_str(), key.second, ms, ms * 1000.0 / key.second,
                        ratio);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    const int status = benchsupport::runBenchmarks(argc, argv, reporter);
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return status;
}
