#pragma once
// The parts of the module ringjump._core, each binding one area.

#include <pybind11/pybind11.h>

namespace ringjump::python {

// ringjump.ArithmeticFault.
void BindErrors(pybind11::module_& m);

// ringjump.Ring's core: one ring, stepped and observed.
void BindRing(pybind11::module_& m);

// Measurement runs: run, sweep and run_trace, and the sweep's lengths.
void BindRuns(pybind11::module_& m);

// Studies: a plan of named parameters, and any of its runs into the study table's rows.
void BindStudy(pybind11::module_& m);

// Fits of the model to measured rows.
void BindFit(pybind11::module_& m);

}  // namespace ringjump::python
