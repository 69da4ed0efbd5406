#include "design.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/sobol.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include "plan.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void Fail(TParam p, const std::string& what) {
  throw PlanError(std::string(InfoOf(p).Name) + ": " + what);
}

std::optional<std::size_t> Count(std::string_view text) {
  const TDecimalReading r = ReadDecimal(text, ".");
  if (!r.value || *r.value < 1 || *r.value != std::floor(*r.value) || *r.value > static_cast<double>(MaxDesignPoints))
    return std::nullopt;
  return static_cast<std::size_t>(*r.value);
}

// boost's Sobol' engine gives 64-bit integers whose top bits hold the
// point's binary digits: u = x / 2^64, exact for the first 2^53 points.
double Unit(std::uint64_t x) { return std::min(std::ldexp(static_cast<double>(x), -64), std::nextafter(1.0, 0.0)); }

std::vector<std::vector<double>> SobolPoints(std::size_t count, std::size_t dimension) {
  boost::random::sobol sequence(dimension);
  std::vector<std::vector<double>> points(count, std::vector<double>(dimension));
  for (std::vector<double>& point : points)
    for (double& u : point) u = Unit(sequence());
  return points;
}

std::vector<std::vector<double>> LatinHypercube(std::size_t count, std::size_t dimension, std::uint64_t seed) {
  boost::random::mt19937_64 engine(seed);
  boost::random::uniform_real_distribution<double> place(0.0, 1.0);
  std::vector<std::vector<double>> points(count, std::vector<double>(dimension));
  std::vector<std::uint64_t> strata(count);
  for (std::size_t d = 0; d < dimension; ++d) {
    std::iota(strata.begin(), strata.end(), std::uint64_t{0});
    for (std::size_t i = count; i > 1; --i) {
      boost::random::uniform_int_distribution<std::uint64_t> pick(0, i - 1);
      std::swap(strata[i - 1], strata[pick(engine)]);
    }
    for (std::size_t j = 0; j < count; ++j)
      points[j][d] = (static_cast<double>(strata[j]) + place(engine)) / static_cast<double>(count);
  }
  return points;
}

}  // namespace

const char* DesignName(TDesignKind kind) {
  switch (kind) {
    case TDesignKind::Lhs: return "lhs";
    case TDesignKind::Sobol: return "sobol";
    case TDesignKind::Saltelli: return "saltelli";
  }
  return "";
}

const char* DesignDescription(TDesignKind kind) {
  switch (kind) {
    case TDesignKind::Lhs:
      return "a Latin hypercube: in each range, one point in each of count equal strata (in the logarithm for a log "
             "range); boost::random::mt19937_64 seeded with seed draws, range by range, a permutation of the strata "
             "(Fisher-Yates with uniform_int_distribution) and then a place in each (uniform_real_distribution)";
    case TDesignKind::Sobol:
      return "the first count points of Sobol' sequence after its origin (boost::random::sobol: Joe and Kuo's "
             "direction numbers new-joe-kuo-6.21201, unscrambled), mapped onto the ranges";
    case TDesignKind::Saltelli:
      return "Saltelli's design of count base points from Sobol' sequence of twice the ranges' dimension (its "
             "first half A, its second B): runs j (k + 2) + 0 A_j, + 1 B_j, + 2 + i A_j with range i from B_j";
  }
  return "";
}

TDesign ParseSample(std::string_view text) {
  text = Trimmed(text);
  const std::size_t at = text.find(':');
  const std::string_view kind = at == std::string_view::npos ? text : text.substr(0, at);
  TDesign design;
  if (kind == "lhs") {
    design.Kind = TDesignKind::Lhs;
  } else if (kind == "sobol") {
    design.Kind = TDesignKind::Sobol;
  } else {
    throw PlanError(Quoted(text) + " is not lhs:N or sobol:N");
  }
  const std::optional<std::size_t> count =
      at == std::string_view::npos ? std::nullopt : Count(Trimmed(text.substr(at + 1)));
  if (!count)
    throw PlanError(Quoted(text) + ": the count of points is a whole number from 1 to " +
                    std::to_string(MaxDesignPoints));
  design.Count = *count;
  return design;
}

TRange ParseRange(std::string_view assignment, std::string_view sep) {
  const std::size_t eq = assignment.find('=');
  if (eq == std::string_view::npos) throw PlanError(Quoted(assignment) + " is not NAME=LO:HI");
  const std::string_view name = Trimmed(assignment.substr(0, eq));
  const std::optional<TParam> p = ParamNamed(name);
  if (!p) throw PlanError(Quoted(name) + " is no parameter of a study (" + ParameterNames() + ")");
  if (InfoOf(*p).Type != TParamType::Real) Fail(*p, "only a real parameter has a range in a design");
  std::string_view text = Trimmed(assignment.substr(eq + 1));
  TRange range{*p};
  if (text.size() >= 4 && text.substr(text.size() - 4) == ":log") {
    range.Log = true;
    text.remove_suffix(4);
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
    Fail(*p, Quoted(assignment.substr(eq + 1)) + " is not LO:HI or LO:HI:log");
  const auto number = [&](std::string_view t) {
    const TDecimalReading r = ReadDecimal(Trimmed(t), sep);
    if (!r.value)
      Fail(*p, r.fault == TDecimalFault::OutOfRange ? OutOfRangeMessage(Trimmed(t)) : NotAFloatMessage(Trimmed(t)));
    return *r.value;
  };
  range.Lo = number(text.substr(0, colon));
  range.Hi = number(text.substr(colon + 1));
  if (!(range.Lo < range.Hi)) Fail(*p, "a range goes from a lower value to a higher one");
  if (range.Log && !(range.Lo > 0)) Fail(*p, "a log range needs values above 0");
  CheckValue(*p, range.Lo);
  CheckValue(*p, range.Hi);
  return range;
}

void CheckDesign(const TDesign& design) {
  if (design.Count < 1 || design.Count > MaxDesignPoints)
    throw PlanError("a design has from 1 to " + std::to_string(MaxDesignPoints) + " points");
  if (design.Ranges.empty()) throw PlanError("a design needs at least one range (--range NAME=LO:HI)");
  if (design.Ranges.size() > MaxDesignRanges)
    throw PlanError("a design has at most " + std::to_string(MaxDesignRanges) + " ranges");
  for (std::size_t i = 0; i < design.Ranges.size(); ++i) {
    const TRange& r = design.Ranges[i];
    for (std::size_t j = 0; j < i; ++j)
      if (design.Ranges[j].Parameter == r.Parameter) Fail(r.Parameter, "has two ranges");
    if (InfoOf(r.Parameter).Type != TParamType::Real) Fail(r.Parameter, "only a real parameter has a range");
    if (!(r.Lo < r.Hi)) Fail(r.Parameter, "a range goes from a lower value to a higher one");
    if (r.Log && !(r.Lo > 0)) Fail(r.Parameter, "a log range needs values above 0");
    CheckValue(r.Parameter, r.Lo);
    CheckValue(r.Parameter, r.Hi);
  }
  if (design.Kind == TDesignKind::Lhs && !design.Seed)
    throw PlanError("a Latin hypercube needs a seed (--seed S; seed in a plan's [sample])");
  if (design.Seed && *design.Seed > MaxSeed)
    throw PlanError("a seed is a whole number from 0 to " + std::to_string(MaxSeed));
  if (design.Kind != TDesignKind::Lhs && design.Seed)
    throw PlanError("a Sobol' sequence is the same points every time, and takes no seed");
  const std::size_t runs = design.Kind == TDesignKind::Saltelli ? design.Ranges.size() + 2 : 1;
  if (design.Count > MaxStudyRuns / runs)
    throw PlanError("the design has more than " + std::to_string(MaxStudyRuns) + " runs");
  if (design.Count * runs > MaxPointValues / design.Ranges.size())
    throw PlanError("the design has more than " + std::to_string(MaxPointValues) +
                    " values (runs times ranges), more than its record may hold");
}

std::vector<std::vector<double>> UnitPoints(TDesignKind kind, std::size_t count, std::size_t dimension,
                                            std::optional<std::uint64_t> seed) {
  switch (kind) {
    case TDesignKind::Lhs: return LatinHypercube(count, dimension, seed.value_or(0));
    case TDesignKind::Sobol: return SobolPoints(count, dimension);
    case TDesignKind::Saltelli: return SobolPoints(count, 2 * dimension);
  }
  return {};
}

double ValueAt(const TRange& range, double u) {
  const double v = range.Log ? range.Lo * std::pow(range.Hi / range.Lo, u) : range.Lo + (range.Hi - range.Lo) * u;
  // Within the range whatever the rounding, and as a run reads it.
  const double inside = std::clamp(v, range.Lo, range.Hi);
  return InfoOf(range.Parameter).Entry ? ThroughEntry(inside) : inside;
}

std::vector<std::vector<double>> DesignPoints(const TDesign& design) {
  CheckDesign(design);
  const std::size_t k = design.Ranges.size();
  const std::vector<std::vector<double>> unit = UnitPoints(design.Kind, design.Count, k, design.Seed);
  const auto values = [&](const std::vector<double>& u, std::size_t from) {
    std::vector<double> point(k);
    for (std::size_t i = 0; i < k; ++i) point[i] = ValueAt(design.Ranges[i], u[from + i]);
    return point;
  };
  std::vector<std::vector<double>> points;
  if (design.Kind != TDesignKind::Saltelli) {
    points.reserve(unit.size());
    for (const std::vector<double>& u : unit) points.push_back(values(u, 0));
    return points;
  }
  points.reserve(unit.size() * (k + 2));
  for (const std::vector<double>& u : unit) {
    const std::vector<double> a = values(u, 0), b = values(u, k);
    points.push_back(a);
    points.push_back(b);
    for (std::size_t i = 0; i < k; ++i) {
      std::vector<double> ab = a;
      ab[i] = b[i];
      points.push_back(std::move(ab));
    }
  }
  return points;
}

void AddDesign(TStudyPlan& plan, const TDesign& design) {
  std::vector<TParam> params;
  for (const TRange& r : design.Ranges) params.push_back(r.Parameter);
  AddPoints(plan, params, DesignPoints(design));
  plan.Design = design;
}

}  // namespace ringjump
