#pragma once
// The parameter and result tables for Python: every parameter's name, type,
// range and defaults for the package's signatures and docstrings, and the
// one conversion and check of keyword arguments into a run, so that Python
// takes exactly what the command line takes, with the same messages.

#include <pybind11/pybind11.h>

#include "study/parameters.h"

namespace ringjump::python {

// The parameters a call takes: every one (run, sweep, study), or those the
// time step reads (a Ring).
enum class TTaking { Run, Ring };

// The run of `given` keyword arguments {name: value} over `defaults`:
// TypeError naming `call` for a name it does not take, TypeError or
// ValueError naming the parameter for a value that is not one. The run's
// length is given apart.
TRunJob JobFromKeywords(const char* call, const pybind11::dict& given, const TRunValues& defaults, TTaking taking);

// A parameter's value as Python shows it: a whole number an int, a choice
// its name, a toggle a bool, the rest floats.
pybind11::object PythonValue(TParam p, double v);

// Whether a call takes p.
bool Takes(TParam p, TTaking taking);

// PARAMETERS and RESULTS: the tables as tuples of dicts.
void BindTables(pybind11::module_& m);

}  // namespace ringjump::python
