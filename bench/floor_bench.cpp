// The batched step per ring-step, beside the arithmetic floor: the step's
// operations counted by kind (the reference's stages over a counting scalar
// type, with the quotients the way makes: through fused multiply-adds on
// AVX2 and AVX-512, by the divider on SSE2), then timed as one stream of
// independent operations of those kinds in those proportions at the way's
// width. No operation waits for another and no value moves, so the stream
// takes the time of the arithmetic alone: what the step could take if
// nothing but its arithmetic cost anything.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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
  std::int64_t Add = 0, Mul = 0, Fma = 0, Div = 0, Sqrt = 0;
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

// The fast steps' quotients (simd/dividers.h) as they count: a reciprocal by
// the divider, a quotient from it as a multiplication and two fused
// multiply-adds. (The value is the divider's, which theirs equals, so the
// step takes the same branches as it runs.)
template <typename S>
struct TCountedFmaQuotients {
  S Reciprocal(S b) { return 1.0 / b; }
  S Quotient(S a, S b, S) {
    ++gCounts.Mul;
    gCounts.Fma += 2;
    return static_cast<double>(a) / static_cast<double>(b);
  }
  S CheckedQuotient(S a, S b, S y) { return Quotient(a, b, y); }
  bool Exact() const { return true; }
};

// A 40-node ring pressed under its load, as the step benchmarks use.
TModel LoadedRing(int extraSteps = 0) {
  TModel m;
  ResetModel(m, kWindowParameters);
  ToggleLoad(m);
  for (int i = 0; i < 20000 + extraSteps; ++i) StepModelReference(m);
  return m;
}

template <template <typename> class D>
TOpCounts StepCounts() {
  TModel m = LoadedRing();
  gCounts = {};
  laws::RunStepStages<TCounted, D>(m);
  return gCounts;
}

void ReportCounts(benchmark::State& state, const TOpCounts& c) {
  state.counters["adds"] = static_cast<double>(c.Add);
  state.counters["muls"] = static_cast<double>(c.Mul);
  state.counters["fmas"] = static_cast<double>(c.Fma);
  state.counters["divs"] = static_cast<double>(c.Div);
  state.counters["roots"] = static_cast<double>(c.Sqrt);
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
// The counted operations as one stream of rounds, each with its share of
// every kind (some sixty operations of the commonest, eight to a loop
// turn), so that any window of the stream holds them all; every branch but
// a few closes a loop of fixed length, which the processor predicts. Each
// operation writes a register that nothing reads, from two registers that
// never change: independent of every other. (In asm, so that the compiler neither drops
// nor chains them; the SSE2 forms overwrite a source, so they copy it
// first, and a copy between registers takes no execution unit.) SSE2 has no
// fused multiply-add: its count is zero.
#define RINGJUMP_FLOOR_OP(Asm) asm volatile(Asm : [t] "=&" REG(t) : [a] REG(a), [b] REG(b))
#define RINGJUMP_FLOOR_OPS(Asm, k)                          \
  {                                                         \
    std::int64_t n = share[k] + (round < extra[k] ? 1 : 0); \
    for (; n >= 8; n -= 8) {                                \
      RINGJUMP_FLOOR_OP(Asm);                               \
      RINGJUMP_FLOOR_OP(Asm);                               \
      RINGJUMP_FLOOR_OP(Asm);                               \
      RINGJUMP_FLOOR_OP(Asm);                               \
      RINGJUMP_FLOOR_OP(Asm);                               \
      RINGJUMP_FLOOR_OP(Asm);                               \
      RINGJUMP_FLOOR_OP(Asm);                               \
      RINGJUMP_FLOOR_OP(Asm);                               \
    }                                                       \
    for (; n > 0; --n) RINGJUMP_FLOOR_OP(Asm);              \
  }

#define RINGJUMP_FLOOR_STREAM(Name, Target, V, Set, AddAsm, MulAsm, FmaAsm, DivAsm, SqrtAsm) \
  Target void Name(const TOpCounts& c) {                                                     \
    const V a = Set(1.25), b = Set(1.0000001);                                               \
    V t;                                                                                     \
    const std::int64_t counts[] = {c.Add, c.Mul, c.Fma, c.Div, c.Sqrt};                      \
    std::int64_t most = 1;                                                                   \
    for (std::int64_t n : counts) most = std::max(most, n);                                  \
    const std::int64_t rounds = (most + 63) / 64;                                            \
    std::int64_t share[5], extra[5];                                                         \
    for (int k = 0; k < 5; ++k) {                                                            \
      share[k] = counts[k] / rounds;                                                         \
      extra[k] = counts[k] % rounds;                                                         \
    }                                                                                        \
    for (std::int64_t round = 0; round < rounds; ++round) {                                  \
      RINGJUMP_FLOOR_OPS(AddAsm, 0);                                                         \
      RINGJUMP_FLOOR_OPS(MulAsm, 1);                                                         \
      RINGJUMP_FLOOR_OPS(FmaAsm, 2);                                                         \
      RINGJUMP_FLOOR_OPS(DivAsm, 3);                                                         \
      RINGJUMP_FLOOR_OPS(SqrtAsm, 4);                                                        \
    }                                                                                        \
  }

#define REG "v"
RINGJUMP_FLOOR_STREAM(StreamAvx512, __attribute__((target("avx512f"))), __m512d, _mm512_set1_pd,
                      "vaddpd %[b], %[a], %[t]", "vmulpd %[b], %[a], %[t]",
                      "vmovapd %[a], %[t]\n\tvfmadd231pd %[b], %[a], %[t]", "vdivpd %[b], %[a], %[t]",
                      "vsqrtpd %[a], %[t]")
#undef REG
#define REG "x"
RINGJUMP_FLOOR_STREAM(StreamAvx2, __attribute__((target("avx2,fma"))), __m256d, _mm256_set1_pd,
                      "vaddpd %[b], %[a], %[t]", "vmulpd %[b], %[a], %[t]",
                      "vmovapd %[a], %[t]\n\tvfmadd231pd %[b], %[a], %[t]", "vdivpd %[b], %[a], %[t]",
                      "vsqrtpd %[a], %[t]")
RINGJUMP_FLOOR_STREAM(StreamSse2, , __m128d, _mm_set1_pd, "movapd %[a], %[t]\n\taddpd %[b], %[t]",
                      "movapd %[a], %[t]\n\tmulpd %[b], %[t]", "movapd %[a], %[t]\n\tmulpd %[b], %[t]",
                      "movapd %[a], %[t]\n\tdivpd %[b], %[t]", "sqrtpd %[a], %[t]")
#undef REG

// The floor of one way: its step's counts as a stream of W-wide operations;
// per_ring is the time per ring-step.
template <template <typename> class D>
void BM_ArithmeticFloor(benchmark::State& state, void (*stream)(const TOpCounts&), int width) {
  const TOpCounts c = StepCounts<D>();
  for (auto _ : state) stream(c);
  state.SetItemsProcessed(state.iterations() * width);
  state.counters["per_ring"] = benchmark::Counter(
      static_cast<double>(width), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  ReportCounts(state, c);
}
#endif

void Register() {
  // Each instruction set at the block size this CPU's family takes
  // ("BM_BatchStep/avx2"), then at every block size ("BM_BatchStep/avx2/3").
  std::vector<std::string> sets;
  for (const std::string& way : TRingBatch::Ways())
    if (const std::string set = way.substr(0, way.find('/')); set != way && (sets.empty() || sets.back() != set))
      sets.push_back(set);
  for (const std::string& set : sets) benchmark::RegisterBenchmark(("BM_BatchStep/" + set).c_str(), BM_BatchStep, set);
  for (const std::string& way : TRingBatch::Ways())
    benchmark::RegisterBenchmark(("BM_BatchStep/" + way).c_str(), BM_BatchStep, way);
#ifdef RINGJUMP_BENCH_FLOOR
  __builtin_cpu_init();
  // (The ways' quotients: through fused multiply-adds on AVX-512 and AVX2,
  // by the divider on SSE2.)
  if (__builtin_cpu_supports("avx512f"))
    benchmark::RegisterBenchmark("BM_ArithmeticFloor/avx512f", BM_ArithmeticFloor<TCountedFmaQuotients>, StreamAvx512,
                                 8);
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    benchmark::RegisterBenchmark("BM_ArithmeticFloor/avx2", BM_ArithmeticFloor<TCountedFmaQuotients>, StreamAvx2, 4);
  benchmark::RegisterBenchmark("BM_ArithmeticFloor/sse2", BM_ArithmeticFloor<TDivider>, StreamSse2, 2);
#endif
}

// Registered before main runs the benchmarks (step_bench.cpp's main).
const bool kRegistered = (Register(), true);

}  // namespace
