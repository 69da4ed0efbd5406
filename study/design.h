#pragma once
// Sampled designs: points spread over ranges of real parameters by a Latin
// hypercube or a Sobol' sequence, and Saltelli's design for variance-based
// sensitivity. The generators are Boost.Random's, header-only, so a design
// is the same points on every platform for the same Boost.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parameters.h"

namespace ringjump {

struct TStudyPlan;

// A real parameter's range in a design: from Lo to Hi, evenly or evenly in
// the logarithm.
struct TRange {
  TParam Parameter = TParam::Length;
  double Lo = 0, Hi = 0;
  bool Log = false;

  bool operator==(const TRange&) const = default;
};

enum class TDesignKind {
  Lhs,       // a Latin hypercube: in each range, one point in each of Count equal strata
  Sobol,     // the first Count points of Sobol' sequence (after its origin)
  Saltelli,  // Saltelli's design of Count base points: Count (k + 2) runs for k ranges
};

inline constexpr TDesignKind kDesignKinds[] = {TDesignKind::Lhs, TDesignKind::Sobol, TDesignKind::Saltelli};

// "lhs", "sobol", "saltelli".
const char* DesignName(TDesignKind kind);

// What the design's points are, in a line for records.
const char* DesignDescription(TDesignKind kind);

// The most points a design has, and the most ranges.
inline constexpr std::size_t MaxDesignPoints = 1000000;
inline constexpr std::size_t MaxDesignRanges = 64;
// Seeds are whole numbers from 0 to 2^53, which every JSON reader keeps exactly.
inline constexpr std::uint64_t MaxSeed = std::uint64_t{1} << 53;

struct TDesign {
  TDesignKind Kind = TDesignKind::Lhs;
  std::size_t Count = 0;
  std::optional<std::uint64_t> Seed;  // a Latin hypercube's; a Sobol' sequence takes none
  std::vector<TRange> Ranges;

  bool operator==(const TDesign&) const = default;
};

// "lhs:N" or "sobol:N" into a design without ranges. Throws PlanError.
// (Saltelli's design is made by the sensitivity analysis, not named.)
TDesign ParseSample(std::string_view text);

// "NAME=LO:HI" or "NAME=LO:HI:log" of a real parameter, LO below HI and both
// its values (above 0 for a log range); numbers with the separator `sep`.
// Throws PlanError naming the parameter.
TRange ParseRange(std::string_view assignment, std::string_view sep);

// Throws PlanError unless the design can be made: a count from 1 to
// MaxDesignPoints, at least one range and each parameter once, a seed with
// a Latin hypercube and none with a Sobol' sequence.
void CheckDesign(const TDesign& design);

// The design's points, in order: each a value per range, in the ranges'
// order. Values typed into the window's entries (length, bend, dissip,
// weight) are taken to the 15 digits a run reads of them, so that a table
// shows the value that was run.
//
// A Latin hypercube draws, range by range, a permutation of the strata and
// then a place in each, from the 64-bit Mersenne twister seeded with Seed
// (boost::random::mt19937_64, uniform_int_distribution for the permutation
// by Fisher and Yates, uniform_real_distribution in [0, 1)). A Sobol'
// sequence is boost::random::sobol: Joe and Kuo's direction numbers
// (new-joe-kuo-6.21201), unscrambled, starting after the origin.
// Saltelli's design takes points 1 .. Count of the Sobol' sequence of twice
// the ranges' dimension: the first half of each point is the row of A, the
// second that of B, and run j (k + 2) + 0 is A_j, + 1 B_j, + 2 + i A_j with
// range i's value from B_j.
std::vector<std::vector<double>> DesignPoints(const TDesign& design);

// The points in the unit cube [0, 1)^dimension, before the ranges map them.
std::vector<std::vector<double>> UnitPoints(TDesignKind kind, std::size_t count, std::size_t dimension,
                                            std::optional<std::uint64_t> seed);

// A value of the range at u in [0, 1).
double ValueAt(const TRange& range, double u);

// The plan's runs at the design's points (with its other parameters as fixed).
// Throws PlanError as AddPoints does.
void AddDesign(TStudyPlan& plan, const TDesign& design);

}  // namespace ringjump
