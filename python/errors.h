#pragma once
// Arithmetic faults of the model as Python exceptions.

#include <string>

#include <pybind11/pybind11.h>

namespace ringjump::python {

// Raises ringjump.ArithmeticFault with the text `context + fault + where`,
// and the fault's text and the simulated time (s) as attributes `fault` and
// `sim_time`.
[[noreturn]] void ThrowArithmeticError(const std::string& context, const std::string& fault, const std::string& where,
                                       double simTime);

// Warns with ringjump.RunawayWarning (an error where the warnings filter
// makes it one).
void WarnOfRunaway(const std::string& text);

// " at simulated time T s", T with the fewest digits that read back to it.
std::string AtTime(double simTime);

}  // namespace ringjump::python
