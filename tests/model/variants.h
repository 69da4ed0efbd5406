#pragma once
// The fast step's compiled variants that this CPU can run, for the tests
// that go through each of them.

#include <vector>

#include "model/simd/fast_step.h"

namespace ringjump::test {

inline std::vector<TStepVariant> RunnableVariants() {
  std::vector<TStepVariant> out;
  for (const TStepVariant& v : StepVariants())
    if (v.Supported()) out.push_back(v);
  return out;
}

}  // namespace ringjump::test
