#pragma once
// The fast time step: the reference step's operations, computed several
// segments, joints or nodes at a time in SIMD registers, with the same
// result bit for bit. Built for x86-64 with GCC or Clang; elsewhere there is
// no variant and StepModel runs the reference step.

#include <span>

#include "model/physics/state.h"
#include "model/step/step.h"

namespace ringjump {

// One compiled variant of the fast step. Its quotients come without the
// divider, from reciprocals by the divider, through fused multiply-adds
// (none on SSE2); the other two ways give the same bits and are there for
// tests and benchmarks: every quotient by the divider (what Step falls back
// to when a lane leaves the division routines' range), and the reciprocals
// too without the divider (from the CPU's estimate, which on CPUs with a
// fast divider costs more than it saves; only the arcsine series' quotient
// then takes the divider).
struct TStepVariant {
  const char* Name;     // instruction set: "avx512f", "avx2" (with FMA) or "sse2"
  bool (*Supported)();  // whether this CPU can run it
  TStepFunction Step;   // one time step, exactly as StepModelReference
  TStepFunction DividingStep;
  TStepFunction EstimatingStep;
  // The division routines as the step uses them, over arrays: y = 1 / b
  // from the estimate, and q = a / b from the divider's 1 / b; lanes they
  // do not vouch for go to the divider.
  void (*Reciprocals)(const double* b, double* y, int count);
  void (*Quotients)(const double* a, const double* b, double* q, int count);
};

// The variants compiled into this build, widest first; empty where none is.
std::span<const TStepVariant> StepVariants();

// The widest variant that this CPU supports, or StepModelReference: what
// StepModel runs (model/ring.h).
TStepFunction ChooseStep();

}  // namespace ringjump
