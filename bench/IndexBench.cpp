// Building the decimation index of a full logger memory (2,750,000 samples), as
// every open and render does, against one pass over the same samples: the sum of
// each channel, which reads every value once.
//
// Noisy and smooth records: noise moves the extremes of every block around
// (unpredictable comparisons), a slow sine keeps them at the block edges.
#include "graph/DecimationIndex.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quiver {
namespace {

constexpr std::size_t kFullLogger = 2'750'000;

const std::vector<Sample>& Samples(bool wantNoisy) {
    static const auto make = [](bool n) {
        std::vector<Sample> s(kFullLogger);
        std::uint64_t state = 88172645463325252ull;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (n) {
                auto next = [&state] {
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    return static_cast<double>(static_cast<int>(state % 801) - 400) / 100;
                };
                const double x = next(), y = next(), z = next();
                s[i] = {x, y, z, std::trunc(100 * std::sqrt(x * x + y * y + z * z)) / 100};
            } else {
                const double t = static_cast<double>(i);
                s[i] = {std::trunc(100 * std::sin(t / 5000)) / 100,
                        std::trunc(100 * std::cos(t / 7000)) / 100, 1.0, 1.41};
            }
        }
        return s;
    };
    static const std::vector<Sample> smooth = make(false);
    static const std::vector<Sample> noisy = make(true);
    return wantNoisy ? noisy : smooth;
}

void BM_OnePassOverSamples(benchmark::State& state) {
    const std::vector<Sample>& s = Samples(state.range(0) != 0);
    for (auto _ : state) {
        double sum[4] = {0, 0, 0, 0};
        for (const Sample& x : s) {
            sum[0] += x.x;
            sum[1] += x.y;
            sum[2] += x.z;
            sum[3] += x.vectorSum;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(s.size() * sizeof(Sample)));
}
BENCHMARK(BM_OnePassOverSamples)->Arg(0)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond);

void BM_DecimationIndexBuild(benchmark::State& state) {
    const std::vector<Sample>& s = Samples(state.range(0) != 0);
    for (auto _ : state) {
        DecimationIndex index;
        index.Build(&s);
        benchmark::DoNotOptimize(index.size());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(s.size() * sizeof(Sample)));
}
BENCHMARK(BM_DecimationIndexBuild)->Arg(0)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond);

// A live reading: one sample appended and taken in at a time, after N samples.
void BM_DecimationIndexLiveAppend(benchmark::State& state) {
    const std::vector<Sample>& all = Samples(true);
    const auto start = static_cast<std::size_t>(state.range(0));
    std::vector<Sample> growing(all.begin(), all.begin() + static_cast<long>(start));
    growing.reserve(all.size());
    DecimationIndex index;
    index.Build(&growing);
    for (auto _ : state) {
        if (growing.size() == all.size()) {
            state.PauseTiming();
            growing.resize(start);
            index.Build(&growing);
            state.ResumeTiming();
        }
        growing.push_back(all[growing.size()]);
        index.Extend();
    }
}
BENCHMARK(BM_DecimationIndexLiveAppend)->Arg(1000)->Arg(2'000'000);

} // namespace
} // namespace quiver

BENCHMARK_MAIN();
