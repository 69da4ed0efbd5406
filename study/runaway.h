#pragma once
// A ring stepped freely (trace, Python's Ring) watched for what no elastic
// ring under its forces can do, as every run of an experiment is: gain more
// energy than its forces can put in (the step does not hold: a resolution
// beyond the stable time step, or parameters the step cannot follow), or
// fold over. What it does from then on means nothing.

#include <optional>
#include <string>

#include "model/ring.h"

namespace ringjump {

struct TRunaway {
  enum class TKind { Unstable, Folded };
  TKind Kind = TKind::Unstable;
  double SimTime = 0;  // s, the clock when it was found
};

// "the ring's energy grew beyond what its forces can put in at simulated
// time 0.0123 s: the step does not hold, and what follows means nothing",
// numbers with the decimal separator `sep`.
std::string RunawayText(const TRunaway& r, const std::string& sep);

class TRunawayWatch {
 public:
  // For the ring as reset (its energy is the zero).
  explicit TRunawayWatch(const TModel& asReset);

  // Takes note of the forces acting now (before a stretch of steps): the
  // most they can put in counts from here on.
  void Note(const TModel& m);

  // The ring now: the first runaway found, once; empty otherwise and after.
  // Throws ArithmeticError where the energies cannot be taken.
  std::optional<TRunaway> Check(const TModel& m);

  bool Found() const { return found_.has_value(); }
  const std::optional<TRunaway>& Runaway() const { return found_; }

 private:
  double resetPotential_ = 0;  // J
  double most_ = 0;            // J, the most the forces noted so far can put in
  std::optional<TRunaway> found_;
};

}  // namespace ringjump
