// Cost of the ad configuration pass over a generated document: `n`
// placements with four ad units each, spread over the three networks and
// the three ad formats that have controllers. The pass must grow linearly.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/Services.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"

namespace {

// The content depends on `placements` alone, so equal sizes always measure equal work. Placement
// 4, for example, is a RewardVideo with Rotate (4 % 3 = 1) and launchTime 0 (4 % 4), and its units
// are named unit_4_0 to unit_4_3.
platform::JsonValue generatedDocument(int placements) {
    platform::JsonValue doc;
    doc["vendorList"] = platform::JsonValue::array({
        {{"name", "TopOn"}, {"appid", "bench-app|bench-key"}},
        {{"name", "Admob"}, {"appid", "admob-app"}},
        {{"name", "Unity"}, {"appid", "unity-game"}},
    });
    const char* types[] = {"Interstitial", "RewardVideo", "Banner"};
    const char* models[] = {"Priority", "Rotate", "Random"};
    // One source per unit of a placement; Admob stands twice, so it gets half of all units.
    const char* sources[] = {"TopOn", "Admob", "Unity", "Admob"};
    auto& places = doc["placeList"] = platform::JsonValue::array();
    for (int p = 0; p < placements; ++p) {
        platform::JsonValue place = {{"name", "position_" + std::to_string(p)},
                                     {"type", types[p % 3]},
                                     {"playModel", models[p % 3]},
                                     {"launchTime", p % 4},
                                     {"show", true}};
        auto& ads = place["adList"] = platform::JsonValue::array();
        for (int u = 0; u < 4; ++u)
            ads.push_back({{"source", sources[u]},
                           {"adid", "unit_" + std::to_string(p) + "_" + std::to_string(u)},
                           {"loadSecond", 36000},
                           {"showTimes", 1}});
        places.push_back(std::move(place));
    }
    return doc;
}

// Installs services with a data folder of its own and a clock that is set by hand, for the length
// of one benchmark run. The process id in the folder's name keeps benchmarks running side by side
// apart.
struct BenchServices {
    BenchServices() {
        dir = std::filesystem::temp_directory_path() / ("bench-ads-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "data");
        auto set = std::make_unique<platform::ServiceSet>();
        set->files = std::make_unique<platform::DesktopFiles>((dir / "assets").string(), (dir / "data").string());
        set->clock = std::make_unique<platform::ManualClock>(0);
        scoped = std::make_unique<platform::ScopedServices>(std::move(set));
        AdvertNetworks::resetForTests(true);
    }
    ~BenchServices() {
        // The order matters: the manager goes while these services are still installed, and the
        // folder goes last, once the file service that points into it has been released.
        AdvertManager::destroyInstance();
        scoped.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::unique_ptr<platform::ScopedServices> scoped;
};

void BM_ConfigurationPass(benchmark::State& state) {
    BenchServices services;
    const int placements = static_cast<int>(state.range(0));
    const platform::JsonValue doc = generatedDocument(placements);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new manager, so no pass starts with the placements of the one
        // before. Dropping and creating it is left out of the time.
        AdvertManager::destroyInstance();
        AdvertManager* manager = AdvertManager::getInstance(std::string("bench"), std::string("d"), false);
        state.ResumeTiming();
        bool taken = manager->libInitByJConfig(doc);
        benchmark::DoNotOptimize(taken);
        // The result is checked with the timer stopped. A pass that was refused or built a
        // different number of placements is reported as an error, not as a fast time.
        state.PauseTiming();
        if (!taken || manager->placementList().size() != static_cast<size_t>(placements))
            state.SkipWithError("the pass did not build every placement");
        state.ResumeTiming();
    }
    state.SetComplexityN(placements);
    // Worked out from the four units per placement, not measured: 2048 placements give 8192.
    state.counters["controllers"] = placements * 4.0;
}
// Doubling from 64 to 2048 gives six sizes, and the linear fit over them uses the N set by
// SetComplexityN.
BENCHMARK(BM_ConfigurationPass)->RangeMultiplier(2)->Range(64, 2048)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// The same pass from the document's text, as start-up runs it (parse included).
void BM_ConfigurationFromText(benchmark::State& state) {
    BenchServices services;
    const int placements = static_cast<int>(state.range(0));
    const std::string text = generatedDocument(placements).dump();
    // Generating, dumping and storing the text happen once, before the loop. The timed call is
    // handed no document, and unlike in BM_ConfigurationPass the creation of the manager is part
    // of the time.
    platform::Services::prefs().setString("adconfig", text);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, getInstance could return the manager of the previous iteration and the
        // loop would time a mere lookup.
        AdvertManager::destroyInstance();
        state.ResumeTiming();
        benchmark::DoNotOptimize(AdvertManager::getInstance(std::string("bench"), std::string("d"), false));
    }
    state.SetComplexityN(placements);
}
BENCHMARK(BM_ConfigurationFromText)->RangeMultiplier(2)->Range(64, 2048)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
