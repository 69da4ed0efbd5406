// Benchmarks of one measurement run: plain, observed for the jump metrics,
// and with the flight to the simulated apex.
#include <benchmark/benchmark.h>

#include "model/ring.h"
#include "study/experiment.h"
#include "study/sweep_plan.h"

namespace {

using namespace ringjump;

enum class TObserve { None, Metrics, MetricsAndFlight };

// One run of the sweep's shortest ring.
void BM_Run(benchmark::State& state, TObserve observe) {
  const TParameters run = ParametersAt(TSweepPlan{}, 0.32);
  for (auto _ : state) {
    TModel m;
    ResetModel(m, run);
    TJumpMetrics metrics;
    TRunHooks hooks;
    hooks.Flight = observe == TObserve::MetricsAndFlight;
    benchmark::DoNotOptimize(PressAndRelease(m, run, hooks, observe == TObserve::None ? nullptr : &metrics));
  }
}
BENCHMARK_CAPTURE(BM_Run, plain, TObserve::None)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Run, metrics, TObserve::Metrics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Run, metrics_and_flight, TObserve::MetricsAndFlight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
