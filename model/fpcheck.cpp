#include "fpcheck.h"

#include <cfenv>

namespace ringjump {

void ClearFpFaults() { std::feclearexcept(FE_ALL_EXCEPT); }

void RaiseIfFpFault() {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  if (raised == 0) return;
  std::feclearexcept(FE_ALL_EXCEPT);
  // Invalid first: 0/0 raises only invalid, but x/0 raises only div-by-zero.
  if (raised & FE_INVALID) throw ArithmeticError("Invalid floating point operation");
  if (raised & FE_DIVBYZERO) throw ArithmeticError("Floating point division by zero");
  throw ArithmeticError("Floating point overflow");
}

}  // namespace ringjump
