#pragma once
// The parts of the module ringjump._core, each binding one area.

#include <pybind11/pybind11.h>

#include "study/plan.h"

namespace ringjump::python {

// ringjump.ArithmeticFault.
void BindErrors(pybind11::module_& m);

// ringjump.Ring's core: one ring, stepped and observed.
void BindRing(pybind11::module_& m);

// Measurement runs: run, sweep and run_trace, and the sweep's lengths.
void BindRuns(pybind11::module_& m);

// Studies: a plan of named parameters, and any of its runs into the study table's rows.
void BindStudy(pybind11::module_& m);

// The plan of axes [(name, values), ...] and fixed values {name: value}, or
// instead of axes points (names, rows) or a design (kind, count, seed,
// ranges); ValueError or TypeError naming the parameter.
TStudyPlan PlanOf(const pybind11::iterable& axes, const pybind11::dict& fixed,
                  const pybind11::object& points = pybind11::none(), const pybind11::object& design = pybind11::none());

// Fits of the model to measured rows.
void BindFit(pybind11::module_& m);

}  // namespace ringjump::python
