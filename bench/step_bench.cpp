// Benchmarks of the time step: the reference step and each fast variant
// that this CPU runs (with each of its ways to divide), the division floor,
// rings of 40, 80 and 160 nodes, a window tick's batch, one run of the
// sweep, and the whole sweep.
#include <benchmark/benchmark.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RINGJUMP_BENCH_FLOOR 1
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/sweep.h"
#include "model/ring.h"
#include "model/simd/fast_step.h"
#include "study/experiment.h"
#include "study/sweep_plan.h"

namespace {

using namespace ringjump;

// A ring pressed under its load, so every force law does real work.
TModel LoadedRing() {
  TModel m;
  ResetModel(m, kWindowParameters);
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

// A ring of `nodes` nodes (1.195 m, stable at every resolution) pressed
// under its load.
TModel LoadedRingOf(int nodes) {
  TModel m;
  m.Resolution.Nodes = nodes;
  ResetModel(m, kMeasurementParameters);
  ToggleLoad(m);
  for (int i = 0; i < 20000; ++i) StepModelReference(m);
  return m;
}

// One step of a ring of state.range(0) nodes; per_node is the time per node
// of the whole ring.
void BM_StepNodes(benchmark::State& state, TStepFunction step) {
  const int nodes = static_cast<int>(state.range(0));
  TModel m = LoadedRingOf(nodes);
  for (auto _ : state) {
    step(m);
    benchmark::DoNotOptimize(m.Pos);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["per_node"] =
      benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#ifdef RINGJUMP_BENCH_FLOOR
// The divider's share of one step of a ring of `nodes` nodes: the divisions
// and square roots that the fast step with every quotient by the divider
// performs (17 and 1 per lane of each block of 24 lanes), done as
// independent operations, so that only the divider's and the square root's
// throughput counts. W is the vector width in doubles.
constexpr int kDivisionsPerLane = 17;
constexpr int kRootsPerLane = 1;
constexpr int kBlockLanes = 24;

// The fast step's blocks for a ring of `nodes` nodes: 21 of its integrated nodes each.
int BlocksOf(int nodes) { return (nodes / 2 + 1 + 20) / 21; }

// One function a width, as each needs its instruction set: twelve chains of
// divisions and three of square roots, each step's worth unrolled.
#define RINGJUMP_DIVISION_FLOOR(Name, Target, V, W, Set, Div, Root)                                           \
  Target void Name(benchmark::State& state) {                                                                 \
    const int blocks = BlocksOf(static_cast<int>(state.range(0)));                                            \
    V x[12], r[3];                                                                                            \
    for (int i = 0; i < 12; ++i) x[i] = Set(1.25 + i / 16.0);                                                 \
    for (int i = 0; i < 3; ++i) r[i] = Set(2.5 + i);                                                          \
    const V b = Set(1.7);                                                                                     \
    for (auto _ : state) {                                                                                    \
      for (int k = 0; k < blocks; ++k) {                                                                      \
        _Pragma("GCC unroll 256") for (int i = 0; i < kDivisionsPerLane * kBlockLanes / (W); ++i) x[i % 12] = \
            Div(b, x[i % 12]);                                                                                \
        _Pragma("GCC unroll 16") for (int i = 0; i < kRootsPerLane * kBlockLanes / (W); ++i) r[i % 3] =       \
            Root(r[i % 3]);                                                                                   \
        for (int i = 0; i < 12; ++i) benchmark::DoNotOptimize(x[i]);                                          \
        for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(r[i]);                                           \
      }                                                                                                       \
    }                                                                                                         \
    state.SetItemsProcessed(state.iterations());                                                              \
    state.counters["divisions"] = kDivisionsPerLane * kBlockLanes * blocks;                                   \
  }

// (Masked square root: GCC 12's plain _mm512_sqrt_pd warns about its own undefined source.)
#define RINGJUMP_SQRT512(a) _mm512_maskz_sqrt_pd(0xff, a)
RINGJUMP_DIVISION_FLOOR(BM_DivisionFloorAvx512, __attribute__((target("avx512f"))), __m512d, 8, _mm512_set1_pd,
                        _mm512_div_pd, RINGJUMP_SQRT512)
RINGJUMP_DIVISION_FLOOR(BM_DivisionFloorAvx2, __attribute__((target("avx2"))), __m256d, 4, _mm256_set1_pd,
                        _mm256_div_pd, _mm256_sqrt_pd)
RINGJUMP_DIVISION_FLOOR(BM_DivisionFloorSse2, , __m128d, 2, _mm_set1_pd, _mm_div_pd, _mm_sqrt_pd)
#endif

// A window tick's worth of steps: StepBatch, with the step StepModel uses.
void BM_StepBatch(benchmark::State& state) {
  TModel m = LoadedRing();
  for (auto _ : state) {
    StepBatch(m);
    benchmark::DoNotOptimize(m.Pos);
  }
  state.SetItemsProcessed(state.iterations() * StepsFor(m, BatchDuration));
  state.SetLabel(StepModelVariant());
}
BENCHMARK(BM_StepBatch);

// One run of the sweep (its shortest ring) with the given step.
void BM_SweepRun(benchmark::State& state, TStepFunction step) {
  for (auto _ : state) {
    TModel m;
    const TParameters run = ParametersAt(TSweepPlan{}, 0.32);
    ResetModel(m, run);
    benchmark::DoNotOptimize(PressAndRelease(m, run, {}, step));
  }
}

// The whole sweep as `ringjump-cli sweep` runs it, with the given step and
// number of jobs: 36 runs, some 55 million steps.
void BM_Sweep(benchmark::State& state, TStepFunction step, unsigned jobs) {
  cli::TSweepOptions options;
  options.Output = std::filesystem::temp_directory_path() / "ringjump_bench_sweep.txt";
  options.Jobs = jobs;
  options.Quiet = true;
  options.Step = step;
  const std::atomic<bool> never = false;
  for (auto _ : state) {
    if (cli::RunSweep(options, ".", never, stderr) != 0) state.SkipWithError("the sweep failed");
  }
  std::filesystem::remove(options.Output);
}

// The smallest of the repetitions: on a shared machine, the least disturbed.
double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The fast variants are known at run time only.
void RegisterByVariant() {
  // The step of the window's default ring, by each implementation: the
  // variants' quotients without the divider (the default), with the divider
  // for every quotient (the previous fast step's arithmetic), and with the
  // reciprocals from the CPU's estimate too.
  const auto withMin = [](benchmark::internal::Benchmark* b) { b->ComputeStatistics("min", MinOf); };
  benchmark::RegisterBenchmark("BM_Step/reference", BM_Step, StepModelReference)->Apply(withMin);
  for (const TStepVariant& v : StepVariants()) {
    if (!v.Supported()) continue;
    const std::string name = v.Name;
    benchmark::RegisterBenchmark(("BM_Step/" + name).c_str(), BM_Step, v.Step)->Apply(withMin);
    benchmark::RegisterBenchmark(("BM_Step/" + name + "/divider").c_str(), BM_Step, v.DividingStep)->Apply(withMin);
    benchmark::RegisterBenchmark(("BM_Step/" + name + "/estimate").c_str(), BM_Step, v.EstimatingStep)->Apply(withMin);
  }
  // Finer rings, and the floor that the divider sets at each width.
  const auto nodes = [](benchmark::internal::Benchmark* b) {
    b->ArgName("nodes")->Arg(40)->Arg(80)->Arg(160)->ComputeStatistics("min", MinOf);
  };
  benchmark::RegisterBenchmark("BM_StepNodes/reference", BM_StepNodes, StepModelReference)->Apply(nodes);
  benchmark::RegisterBenchmark("BM_StepNodes/StepModel", BM_StepNodes, StepModel)->Apply(nodes);
  for (const TStepVariant& v : StepVariants()) {
    if (!v.Supported()) continue;
    const std::string name = v.Name;
    benchmark::RegisterBenchmark(("BM_StepNodes/" + name).c_str(), BM_StepNodes, v.Step)->Apply(nodes);
    benchmark::RegisterBenchmark(("BM_StepNodes/" + name + "/divider").c_str(), BM_StepNodes, v.DividingStep)
        ->Apply(nodes);
  }
#ifdef RINGJUMP_BENCH_FLOOR
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f"))
    benchmark::RegisterBenchmark("BM_DivisionFloor/avx512f", BM_DivisionFloorAvx512)->Apply(nodes);
  if (__builtin_cpu_supports("avx2"))
    benchmark::RegisterBenchmark("BM_DivisionFloor/avx2", BM_DivisionFloorAvx2)->Apply(nodes);
  benchmark::RegisterBenchmark("BM_DivisionFloor/sse2", BM_DivisionFloorSse2)->Apply(nodes);
#endif
  // About 1.6 million steps each: one iteration is enough.
  benchmark::RegisterBenchmark("BM_SweepRun/reference", BM_SweepRun, StepModelReference)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark(("BM_SweepRun/" + std::string(StepModelVariant())).c_str(), BM_SweepRun, ChooseStep())
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  // The goal: the default sweep on two cores against a serial sweep with
  // the reference step. Run them with --benchmark_filter=BM_Sweep/.
  benchmark::RegisterBenchmark("BM_Sweep/reference/jobs:1", BM_Sweep, StepModelReference, 1u)
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark(("BM_Sweep/" + std::string(StepModelVariant()) + "/jobs:2").c_str(), BM_Sweep,
                               ChooseStep(), 2u)
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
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
