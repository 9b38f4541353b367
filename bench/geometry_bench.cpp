#include "get_distance.h"

#include <benchmark/benchmark.h>

namespace {

// Every position of the drawing area on a 30-twip grid (about two pixels),
// the density of a fast drag across the whole scene.
void BM_GetDistanceGrid(benchmark::State& state)
{
    ZoneState zone;
    for (auto _ : state) {
        double sum = 0;
        for (float y = 0; y < 6492; y += 30)
            for (float x = 0; x < 4692; x += 30)
                sum += GetDistance(x, y, zone);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(zone);
    }
    state.SetItemsProcessed(state.iterations() * (6492 / 30 + 1) * (4692 / 30 + 1));
}
BENCHMARK(BM_GetDistanceGrid);

}  // namespace
