// The fast step's division routines against the divider: the same bits for
// hard cases and for random pairs, in every variant that this CPU runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "model/simd/fast_step.h"
#include "variants.h"

namespace ringjump {

using test::RunnableVariants;

void PrintTo(const TStepVariant& v, std::ostream* os) { *os << v.Name; }

namespace {

// The double with these bits.
double FromBits(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// The same bits, or both NaN.
bool Same(double a, double b) { return test::SameBits(a, b) || (std::isnan(a) && std::isnan(b)); }

// The divider's result, at run time.
double Divide(double a, double b) {
  volatile double va = a, vb = b;
  return va / vb;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kAllOnes = 0x1.fffffffffffffp0;  // 2 - 2^-52: every stored significand bit set

// Divisors for both routines: all-ones significands, powers of two,
// neighbours of 1, the ends of the reciprocal's range (2^-500 .. 2^501 for
// AVX-512, 2^-120 .. 2^121 for AVX2) and just past them, zero, negative
// values, subnormals, infinities and NaN.
std::vector<double> HardDivisors() {
  std::vector<double> out = {1.0,
                             2.0,
                             0.5,
                             0x1p-7,
                             0x1p100,
                             std::nextafter(1.0, 2.0),
                             std::nextafter(1.0, 0.0),
                             kAllOnes,
                             kAllOnes / 2,
                             std::ldexp(kAllOnes, -200),
                             std::ldexp(kAllOnes, 300),
                             3.0,
                             0.1,
                             1e-30,
                             1e30,
                             0x1p-500,
                             std::nextafter(0x1p-500, 0.0),
                             0x1p501,
                             std::nextafter(0x1p501, 0.0),
                             0x1p-120,
                             std::nextafter(0x1p-120, 0.0),
                             0x1p121,
                             std::nextafter(0x1p121, 0.0),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             0x1p-1060,
                             0.0,
                             kInf,
                             kNaN};
  const std::size_t positive = out.size();
  for (std::size_t i = 0; i < positive; ++i) out.push_back(-out[i]);
  out.push_back(-3.7);
  return out;
}

// Numerators: zeros of both signs, values at and just below the smallest
// the quotient takes without the divider (2^-300), the largest, and values
// whose quotients overflow or underflow.
std::vector<double> HardNumerators() {
  std::vector<double> out = {0.0,
                             1.0,
                             3.0,
                             7.25,
                             kAllOnes,
                             0x1p-300,
                             std::nextafter(0x1p-300, 0.0),
                             1e-200,
                             1e-320,
                             1e300,
                             std::numeric_limits<double>::max(),
                             0x1p1000,
                             kInf,
                             kNaN};
  const std::size_t positive = out.size();
  for (std::size_t i = 0; i < positive; ++i) out.push_back(-out[i]);
  return out;
}

class DivisionRoutines : public testing::TestWithParam<TStepVariant> {};

TEST_P(DivisionRoutines, ReciprocalsOfHardCasesAreTheDividers) {
  const std::vector<double> b = HardDivisors();
  std::vector<double> y(b.size());
  GetParam().Reciprocals(b.data(), y.data(), static_cast<int>(b.size()));
  for (std::size_t i = 0; i < b.size(); ++i)
    EXPECT_TRUE(Same(y[i], Divide(1.0, b[i]))) << "1 / " << std::hexfloat << b[i] << ": " << y[i];
}

TEST_P(DivisionRoutines, QuotientsOfHardCasesAreTheDividers) {
  std::vector<double> a, b;
  for (double x : HardNumerators())
    for (double d : HardDivisors()) {
      a.push_back(x);
      b.push_back(d);
    }
  // Quotients next to a midpoint between two doubles, where a faulty last
  // correction would round the wrong way: a = b (F + ulp(F) / 2), rounded,
  // and its neighbours.
  std::mt19937_64 random(7);
  for (int k = 0; k < 2000; ++k) {
    const double d = FromBits(0x3ff0000000000000ULL | (random() & 0x000fffffffffffffULL));
    const double f = FromBits(0x3ff0000000000000ULL | (random() & 0x000fffffffffffffULL));
    const long double mid = (static_cast<long double>(f) + std::nextafter(f, 2.0)) / 2;
    const double near = static_cast<double>(d * mid);
    for (double x : {std::nextafter(near, 0.0), near, std::nextafter(near, 4.0)}) {
      a.push_back(x);
      b.push_back(d);
    }
  }
  std::vector<double> q(a.size());
  GetParam().Quotients(a.data(), b.data(), q.data(), static_cast<int>(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_TRUE(Same(q[i], Divide(a[i], b[i]))) << std::hexfloat << a[i] << " / " << b[i] << ": " << q[i];
}

// A random double: a random significand, one in 1024 all ones; a random
// sign if withSign; an exponent mostly in [-60, 60], one in 16 anywhere.
double RandomDouble(std::mt19937_64& random, bool withSign) {
  const std::uint64_t r = random();
  std::uint64_t significand = random() & 0x000fffffffffffffULL;
  if ((r & 1023) == 0) significand = 0x000fffffffffffffULL;
  const int exponent =
      ((r >> 10) & 15) == 0 ? static_cast<int>((r >> 14) % 2047) - 1022 : static_cast<int>((r >> 14) % 121) - 60;
  const std::uint64_t sign = withSign && ((r >> 40) & 1) ? 0x8000000000000000ULL : 0;
  return FromBits(sign | (static_cast<std::uint64_t>(exponent + 1023) << 52) | significand);
}

TEST_P(DivisionRoutines, TenMillionRandomPairsAreTheDividers) {
  constexpr int kBatch = 100000, kBatches = 100;
  std::mt19937_64 random(2024);
  std::vector<double> a(kBatch), b(kBatch), y(kBatch), q(kBatch);
  long wrongReciprocals = 0, wrongQuotients = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    for (int i = 0; i < kBatch; ++i) {
      a[i] = RandomDouble(random, true);
      b[i] = RandomDouble(random, batch % 2 == 0);  // the step divides by positive values only
    }
    GetParam().Reciprocals(b.data(), y.data(), kBatch);
    GetParam().Quotients(a.data(), b.data(), q.data(), kBatch);
    for (int i = 0; i < kBatch; ++i) {
      if (!Same(y[i], Divide(1.0, b[i])) && ++wrongReciprocals <= 5)
        ADD_FAILURE() << "1 / " << std::hexfloat << b[i] << ": " << y[i];
      if (!Same(q[i], Divide(a[i], b[i])) && ++wrongQuotients <= 5)
        ADD_FAILURE() << std::hexfloat << a[i] << " / " << b[i] << ": " << q[i];
    }
  }
  EXPECT_EQ(wrongReciprocals, 0);
  EXPECT_EQ(wrongQuotients, 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, DivisionRoutines, testing::ValuesIn(RunnableVariants()),
                         [](const testing::TestParamInfo<TStepVariant>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ringjump
