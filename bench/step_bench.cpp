// Benchmarks of the time step: the reference step and each fast variant
// that this CPU runs, a window tick's batch, and one run of the sweep.
#include <benchmark/benchmark.h>

#include <string>

#include "model/experiment.h"
#include "model/reset.h"
#include "model/step.h"
#include "model/step_fast.h"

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

// One step of the given implementation.
void BM_Step(benchmark::State& state, TStepFunction step) {
  TModel m = LoadedRing();
  for (auto _ : state) {
    step(m);
    benchmark::DoNotOptimize(m.Pos);
  }
  state.SetItemsProcessed(state.iterations());
}

// A window tick's worth of steps: StepBatch, with the step StepModel uses.
void BM_StepBatch(benchmark::State& state) {
  TModel m = LoadedRing();
  for (auto _ : state) {
    StepBatch(m);
    benchmark::DoNotOptimize(m.Pos);
  }
  state.SetItemsProcessed(state.iterations() * BatchSize);
  state.SetLabel(StepModelVariant());
}
BENCHMARK(BM_StepBatch);

// One run of the sweep (its shortest ring) with the given step, as
// PressAndRelease runs it: press with the DisForce under the settling
// damping for 1.5 s, release, and step until lift-off.
void BM_SweepRun(benchmark::State& state, TStepFunction step) {
  long steps = 0;
  const auto batch = [&](TModel& m) {
    for (int k = 0; k < RunBatchSteps; ++k) step(m);
    steps += RunBatchSteps;
  };
  for (auto _ : state) {
    TModel m;
    ResetModel(m, TParameters{0.32, 500, 0.14, 500});
    m.DisForceOn = true;
    m.StartPosForceOn = true;
    do batch(m);
    while (!(m.SimTime > PressDuration));
    m.DisForceOn = false;
    m.StartPosForceOn = false;
    m.SimTime = 0;
    do batch(m);
    while (!LiftedOff(m) && !(m.SimTime > LiftOffTimeout));
    benchmark::DoNotOptimize(m.Pos);
  }
  state.SetItemsProcessed(steps);
}

// The fast variants are known at run time only.
void RegisterByVariant() {
  benchmark::RegisterBenchmark("BM_Step/reference", BM_Step, StepModelReference);
  for (const TStepVariant& v : StepVariants())
    if (v.Supported()) benchmark::RegisterBenchmark(("BM_Step/" + std::string(v.Name)).c_str(), BM_Step, v.Step);
  // About 1.6 million steps each: one iteration is enough.
  benchmark::RegisterBenchmark("BM_SweepRun/reference", BM_SweepRun, StepModelReference)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark(("BM_SweepRun/" + std::string(StepModelVariant())).c_str(), BM_SweepRun,
                               ChooseStep())
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterByVariant();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
