#pragma once
// What the benchmarks report: Google Benchmark's console table, then a table
// of the benchmark's own (Finalize in a subclass) from the lowest CPU time of
// the repetitions of each family and argument ("LoadUnload", 25000).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

class BestRunsReporter : public benchmark::ConsoleReporter {
public:
    using Key = std::pair<std::string, int>;  // family, argument

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const Key key{r.run_name.function_name, std::stoi(r.run_name.args)};
            const double ms = r.GetAdjustedCPUTime();
            double& best = m_best[key];
            if (best == 0 || ms < best) best = ms;
            onRun(r, key);
        }
    }

protected:
    // Each measured run, after its time is kept (its counters, for example).
    virtual void onRun(const Run&, const Key&) {}
    // The lowest CPU time of a family at an argument; 0 when it did not run.
    double best(const std::string& family, int n) const {
        const auto it = m_best.find({family, n});
        return it == m_best.end() ? 0.0 : it->second;
    }
    const std::map<Key, double>& bests() const { return m_best; }

private:
    std::map<Key, double> m_best;
};

// A benchmark program's main(): its arguments, every benchmark, `reporter`.
inline int runBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchsupport
