// Benchmarks of the time step.
#include <benchmark/benchmark.h>

#include "model/reset.h"
#include "model/step.h"

namespace {

using namespace ringjump;

// A ring pressed under its load, so every force law does real work.
TModel LoadedRing() {
  TModel m;
  ResetModel(m, TParameters{0.255, 0.12, 0.00165, 3900});
  ToggleLoad(m);
  for (int i = 0; i < 20000; ++i) StepModelReference(m);
  return m;
}

void BM_StepReference(benchmark::State& state) {
  TModel m = LoadedRing();
  for (auto _ : state) {
    StepModelReference(m);
    benchmark::DoNotOptimize(m.Pos);
  }
}
BENCHMARK(BM_StepReference);

}  // namespace

BENCHMARK_MAIN();
