// The batched step per ring-step, beside the arithmetic floor: the step's
// operations counted by kind (the reference's stages over a counting scalar
// type) and timed as independent operations at each vector width, so that
// only the throughput of each kind counts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "model/ring.h"
#include "model/ring_batch.h"
#include "model/step/stages.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RINGJUMP_BENCH_FLOOR 1
#endif

namespace {

using namespace ringjump;

// Operations of one step, by kind.
struct TOpCounts {
  std::int64_t Add = 0, Mul = 0, Div = 0, Sqrt = 0;
};
thread_local TOpCounts gCounts;

// A double that counts its arithmetic (additions and subtractions as Add).
class TCounted {
 public:
  TCounted() = default;
  TCounted(double v) : v_(v) {}  // implicit, as a lane type's constants
  explicit operator double() const { return v_; }
  friend TCounted operator+(TCounted a, TCounted b) { return ++gCounts.Add, a.v_ + b.v_; }
  friend TCounted operator-(TCounted a, TCounted b) { return ++gCounts.Add, a.v_ - b.v_; }
  friend TCounted operator*(TCounted a, TCounted b) { return ++gCounts.Mul, a.v_ * b.v_; }
  friend TCounted operator/(TCounted a, TCounted b) { return ++gCounts.Div, a.v_ / b.v_; }
  friend TCounted operator-(TCounted a) { return -a.v_; }
  friend bool operator<(TCounted a, TCounted b) { return a.v_ < b.v_; }
  friend bool operator<=(TCounted a, TCounted b) { return a.v_ <= b.v_; }
  friend bool operator>(TCounted a, TCounted b) { return a.v_ > b.v_; }
  friend bool operator>=(TCounted a, TCounted b) { return a.v_ >= b.v_; }
  friend bool operator==(TCounted a, TCounted b) { return a.v_ == b.v_; }
  friend TCounted Sqrt(TCounted a) { return ++gCounts.Sqrt, std::sqrt(a.v_); }
  friend TCounted Abs(TCounted a) { return std::fabs(a.v_); }
  friend TCounted Select(bool mask, TCounted a, TCounted b) { return mask ? a : b; }
  friend TCounted ClearLow32(TCounted a) { return ringjump::ClearLow32(a.v_); }
  friend TCounted CopySignOf(TCounted magnitude, TCounted sign) { return std::copysign(magnitude.v_, sign.v_); }

 private:
  double v_ = 0;
};

// A 40-node ring pressed under its load, as the step benchmarks use.
TModel LoadedRing(int extraSteps = 0) {
  TModel m;
  ResetModel(m, kWindowParameters);
  ToggleLoad(m);
  for (int i = 0; i < 20000 + extraSteps; ++i) StepModelReference(m);
  return m;
}

TOpCounts StepCounts() {
  TModel m = LoadedRing();
  gCounts = {};
  laws::RunStepStages<TCounted>(m);
  return gCounts;
}

// One step of a batch of loaded rings, each at its own point of the press;
// per_ring is the time per ring-step.
void BM_BatchStep(benchmark::State& state, const std::string& way) {
  TRingBatch batch(TRingBatch::PreferredLanes(), way);
  for (int l = 0; l < batch.Lanes(); ++l) batch.Put(l, LoadedRing(17 * l));
  for (auto _ : state) benchmark::DoNotOptimize(batch.Step());
  state.SetItemsProcessed(state.iterations() * batch.Lanes());
  state.counters["per_ring"] = benchmark::Counter(
      static_cast<double>(batch.Lanes()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#ifdef RINGJUMP_BENCH_FLOOR
// One step's operations for W rings, as W-wide operations in twelve
// independent chains of each kind; per_ring is the time per ring-step.
#define RINGJUMP_ARITHMETIC_FLOOR(Name, Target, V, W, Set, AddOp, MulOp, DivOp, RootOp)                     \
  Target void Name(benchmark::State& state) {                                                               \
    const TOpCounts c = StepCounts();                                                                       \
    V a[12], m[12], d[12], r[12];                                                                           \
    for (int i = 0; i < 12; ++i) a[i] = m[i] = d[i] = r[i] = Set(1.25 + i / 16.0);                          \
    const V b = Set(1.0000001), one = Set(0.9999999);                                                       \
    for (auto _ : state) {                                                                                  \
      for (std::int64_t k = 0; k < c.Add; k += 12)                                                          \
        _Pragma("GCC unroll 12") for (int i = 0; i < 12; ++i) a[i] = AddOp(a[i], b);                        \
      for (std::int64_t k = 0; k < c.Mul; k += 12)                                                          \
        _Pragma("GCC unroll 12") for (int i = 0; i < 12; ++i) m[i] = MulOp(m[i], one);                      \
      for (std::int64_t k = 0; k < c.Div; k += 12)                                                          \
        _Pragma("GCC unroll 12") for (int i = 0; i < 12; ++i) d[i] = DivOp(b, d[i]);                        \
      for (std::int64_t k = 0; k < c.Sqrt; k += 12)                                                         \
        _Pragma("GCC unroll 12") for (int i = 0; i < 12; ++i) r[i] = RootOp(r[i]);                          \
      for (int i = 0; i < 12; ++i) {                                                                        \
        benchmark::DoNotOptimize(a[i]);                                                                     \
        benchmark::DoNotOptimize(m[i]);                                                                     \
        benchmark::DoNotOptimize(d[i]);                                                                     \
        benchmark::DoNotOptimize(r[i]);                                                                     \
      }                                                                                                     \
    }                                                                                                       \
    state.SetItemsProcessed(state.iterations() * (W));                                                      \
    state.counters["per_ring"] =                                                                            \
        benchmark::Counter(W, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert); \
    state.counters["adds"] = static_cast<double>(c.Add);                                                    \
    state.counters["muls"] = static_cast<double>(c.Mul);                                                    \
    state.counters["divs"] = static_cast<double>(c.Div);                                                    \
    state.counters["roots"] = static_cast<double>(c.Sqrt);                                                  \
  }

#define RINGJUMP_SQRT512(x) _mm512_maskz_sqrt_pd(0xff, x)
RINGJUMP_ARITHMETIC_FLOOR(BM_ArithmeticFloorAvx512, __attribute__((target("avx512f"))), __m512d, 8, _mm512_set1_pd,
                          _mm512_add_pd, _mm512_mul_pd, _mm512_div_pd, RINGJUMP_SQRT512)
RINGJUMP_ARITHMETIC_FLOOR(BM_ArithmeticFloorAvx2, __attribute__((target("avx2"))), __m256d, 4, _mm256_set1_pd,
                          _mm256_add_pd, _mm256_mul_pd, _mm256_div_pd, _mm256_sqrt_pd)
RINGJUMP_ARITHMETIC_FLOOR(BM_ArithmeticFloorSse2, , __m128d, 2, _mm_set1_pd, _mm_add_pd, _mm_mul_pd, _mm_div_pd,
                          _mm_sqrt_pd)
#endif

void Register() {
  for (const std::string& way : TRingBatch::Ways())
    benchmark::RegisterBenchmark(("BM_BatchStep/" + way).c_str(), BM_BatchStep, way);
#ifdef RINGJUMP_BENCH_FLOOR
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f"))
    benchmark::RegisterBenchmark("BM_ArithmeticFloor/avx512f", BM_ArithmeticFloorAvx512);
  if (__builtin_cpu_supports("avx2")) benchmark::RegisterBenchmark("BM_ArithmeticFloor/avx2", BM_ArithmeticFloorAvx2);
  benchmark::RegisterBenchmark("BM_ArithmeticFloor/sse2", BM_ArithmeticFloorSse2);
#endif
}

// Registered before main runs the benchmarks (step_bench.cpp's main).
const bool kRegistered = (Register(), true);

}  // namespace
