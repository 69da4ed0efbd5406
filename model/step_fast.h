#pragma once
// The fast time step: the reference step's operations, computed several
// segments, joints or nodes at a time in SIMD registers, with the same
// result bit for bit. Built for x86-64 with GCC or Clang; elsewhere there is
// no variant and StepModel runs the reference step.

#include <span>

#include "state.h"
#include "step.h"

namespace ringjump {

// One compiled variant of the fast step.
struct TStepVariant {
  const char* Name;      // instruction set: "avx512f", "avx2" or "sse2"
  bool (*Supported)();   // whether this CPU can run it
  TStepFunction Step;    // one time step, exactly as StepModelReference
};

// The variants compiled into this build, widest first; empty where none is.
std::span<const TStepVariant> StepVariants();

// The widest variant that this CPU supports, or StepModelReference.
TStepFunction ChooseStep();

// Name of the variant that StepModel uses: one of the names above, or "reference".
const char* StepModelVariant();

}  // namespace ringjump
