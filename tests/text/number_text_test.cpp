// The general number format, the shown value and the entry conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/arith/fault.h"
#include "text/number_text.h"

namespace ringjump {
namespace {

// One double with its expected text under both separators, so that a case fails if the separator
// changes more than the decimal mark.
struct FormatCase {
  double value;
  const char* point;
  const char* comma;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failing case is printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.point; }

class GeneralFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(GeneralFormat, WritesFifteenDigitsInTheRightNotation) {
  EXPECT_EQ(FormatGeneral(GetParam().value, "."), GetParam().point);
  EXPECT_EQ(FormatGeneral(GetParam().value, ","), GetParam().comma);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralFormat,
    testing::Values(FormatCase{0.0, "0", "0"}, FormatCase{-0.0, "0", "0"}, FormatCase{0.255, "0.255", "0,255"},
                    FormatCase{3900, "3900", "3900"}, FormatCase{-1.2346, "-1.2346", "-1,2346"},
                    FormatCase{0.0001, "0.0001", "0,0001"}, FormatCase{0.00009999, "9.999E-5", "9,999E-5"},
                    FormatCase{1.5e-5, "1.5E-5", "1,5E-5"}, FormatCase{-2e-7, "-2E-7", "-2E-7"},
                    FormatCase{1e15, "1E15", "1E15"},
                    FormatCase{999999999999999.0, "999999999999999", "999999999999999"},
                    FormatCase{1.2345678901234567e300, "1.23456789012346E300", "1,23456789012346E300"},
                    // rounding to 15 digits lifts the magnitude into the next decade
                    FormatCase{999999999999999.9, "1E15", "1E15"},
                    FormatCase{0.000099999999999999999, "0.0001", "0,0001"},
                    FormatCase{1.195 - 8 * 0.025, "0.995", "0,995"}, FormatCase{0.1 + 0.2, "0.3", "0,3"},
                    FormatCase{1e-6 * 3, "3E-6", "3E-6"}, FormatCase{123456.789, "123456.789", "123456,789"},
                    FormatCase{std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"}));

// The table above computes 1.195 - 8 * 0.025 with one product and one subtraction and gets 0.995.
// Here eight subtractions round one after another, and their summed error reaches the fifteenth
// digit, so the loop can't be folded into a product.
TEST(GeneralFormat, RunningSubtractionShowsItsFifteenthDigit) {
  double length = 1.195;
  for (int k = 0; k < 8; ++k) length = length - 0.025;
  EXPECT_EQ(FormatGeneral(length, "."), "0.995000000000001");
}

struct ShownCase {
  double value;
  const char* text;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.value << " -> " << c.text; }

class ShownValue : public testing::TestWithParam<ShownCase> {};

// Ties are judged on the value counted in steps of 0.0001, so 0.00035 and 0.00045 both end at
// 0.0004. A negative value that rounds to nothing is shown as 0, without a sign.
TEST_P(ShownValue, RoundsToFourDecimalsTiesToEven) { EXPECT_EQ(FormatShown(GetParam().value, "."), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Cases, ShownValue,
                         testing::Values(ShownCase{0.00049, "0.0005"}, ShownCase{-1.23456, "-1.2346"},
                                         ShownCase{-0.00004, "0"}, ShownCase{0.00004999, "0"},
                                         ShownCase{0.00005, "0"},       // 0.5 ties to the even 0
                                         ShownCase{0.00035, "0.0004"},  // 3.5 -> 4
                                         ShownCase{0.00045, "0.0004"},  // 4.5 -> 4
                                         ShownCase{0.0001, "0.0001"}, ShownCase{12.5, "12.5"},
                                         ShownCase{0.08419402098, "0.0842"}, ShownCase{-0.0, "0"}));

// 9e14 is 9e18 steps of 0.0001, which still fits a signed 64-bit integer, while 1e300 is far
// beyond one. NaN throws here, although FormatGeneral writes it as text.
TEST(ShownValue, UsesTheSeparatorAndRejectsWhatCannotBeRounded) {
  EXPECT_EQ(FormatShown(0.00049, ","), "0,0005");
  EXPECT_THROW(FormatShown(1e300, "."), ArithmeticError);
  EXPECT_THROW(FormatShown(std::nan(""), "."), ArithmeticError);
  EXPECT_EQ(FormatShown(9e14, "."), "900000000000000");
}

struct ParseCase {
  const char* text;
  const char* separator;
  bool ok;
  // Compared only when ok is true; the rejected cases carry 0 as filler.
  double value;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << "'" << c.text << "' with '" << c.separator << "'"; }

class ParseDecimalCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDecimalCases, AcceptsOnlyPlainDecimalNumbers) {
  const auto v = ParseDecimal(GetParam().text, GetParam().separator);
  // Stops the case on a mismatch; a text rejected as expected leaves v empty, and the comparison
  // below is skipped.
  ASSERT_EQ(v.has_value(), GetParam().ok) << GetParam().text;
  if (v) {
    // Exact equality: the parsed double must be the very one the compiler makes from the literal.
    EXPECT_EQ(*v, GetParam().value);
  }
}

// Digits may be missing on one side of the separator but not on both, and blanks are accepted
// around the number but not inside it. An overflowing exponent is refused instead of becoming
// infinity.
INSTANTIATE_TEST_SUITE_P(Cases, ParseDecimalCases,
                         testing::Values(ParseCase{"0,255", ",", true, 0.255}, ParseCase{"0.255", ".", true, 0.255},
                                         ParseCase{"3900", ",", true, 3900}, ParseCase{"-0,5", ",", true, -0.5},
                                         ParseCase{"+2", ".", true, 2}, ParseCase{",5", ",", true, 0.5},
                                         ParseCase{"5,", ",", true, 5}, ParseCase{"1,5E-5", ",", true, 1.5e-5},
                                         ParseCase{"1E15", ".", true, 1e15}, ParseCase{" 0.3 ", ".", true, 0.3},
                                         // a point where the locale has a comma, and vice versa (no group separators)
                                         ParseCase{"0.255", ",", false, 0}, ParseCase{"0,255", ".", false, 0},
                                         ParseCase{"1,000.5", ".", false, 0}, ParseCase{"", ".", false, 0},
                                         ParseCase{"abc", ".", false, 0}, ParseCase{"inf", ".", false, 0},
                                         ParseCase{"nan", ".", false, 0}, ParseCase{"1e", ".", false, 0},
                                         ParseCase{".", ".", false, 0}, ParseCase{"-", ".", false, 0},
                                         ParseCase{"1e999", ".", false, 0}, ParseCase{"0x10", ".", false, 0},
                                         ParseCase{"1 2", ".", false, 0}));

// The texts are compared, not the doubles, because fifteen digits don't always identify a double.
// For 5e-324, the smallest subnormal, the text must also be read back without counting as
// underflow.
TEST(ParseDecimal, ReadsBackEveryGeneralFormatText) {
  for (double v : {0.255, 1.5e-5, 1e15, -123.456, 0.995000000000001, 5e-324}) {
    for (const char* sep : {".", ","}) {
      const auto back = ParseDecimal(FormatGeneral(v, sep), sep);
      ASSERT_TRUE(back.has_value()) << v;
      EXPECT_EQ(FormatGeneral(*back, sep), FormatGeneral(v, sep));
    }
  }
}

TEST(ParseDecimal, ErrorTextQuotesTheEntry) {
  EXPECT_EQ(NotAFloatMessage("0.255"), "'0.255' is not a valid floating point value");
  EXPECT_EQ(OutOfRangeMessage("1e400"), "'1e400' is out of range");
}

// Syntax is judged over the whole text before range: 1e400 is out of range, but 1e400x is no
// number at all. Underflow counts as out of range too, so 1e-400 does not quietly become zero.
TEST(ReadDecimal, TellsANumberOutOfRangeFromNoNumber) {
  struct Case {
    const char* text;
    TDecimalFault fault;
  };
  for (const Case c : {Case{"1e400", TDecimalFault::OutOfRange}, Case{"-1E999", TDecimalFault::OutOfRange},
                       Case{"1e-400", TDecimalFault::OutOfRange}, Case{"1e", TDecimalFault::NotANumber},
                       Case{"1e400x", TDecimalFault::NotANumber}, Case{"inf", TDecimalFault::NotANumber}}) {
    const TDecimalReading r = ReadDecimal(c.text, ".");
    EXPECT_FALSE(r.value.has_value()) << c.text;
    EXPECT_EQ(r.fault, c.fault) << c.text;
  }
  // The smallest subnormal is still in range.
  EXPECT_EQ(ReadDecimal("5e-324", ".").value, 5e-324);
}

// The result is the double that a fifteen-digit text of the value would give: 0.1 + 0.2, stored as
// about 0.30000000000000004, comes back as 0.3, and a third is cut to fifteen threes. A number
// with fewer digits, such as 1.195, passes unchanged.
TEST(ThroughEntry, KeepsFifteenSignificantDigits) {
  EXPECT_EQ(ThroughEntry(0.1 + 0.2), 0.3);
  EXPECT_EQ(ThroughEntry(1.195), 1.195);
  EXPECT_EQ(ThroughEntry(1.0 / 3), 0.333333333333333);
}

}  // namespace
}  // namespace ringjump
