#include "errors.h"

#include "bindings.h"
#include "formats/jump_table.h"

namespace ringjump::python {

namespace py = pybind11;

namespace {

// The exception type, kept alive by the module and by this reference.
PyObject* g_arithmeticError = nullptr;
PyObject* g_runawayWarning = nullptr;

}  // namespace

void BindErrors(py::module_& m) {
  g_arithmeticError =
      PyErr_NewExceptionWithDoc("ringjump.ArithmeticFault",
                                "An arithmetic fault of the model: a floating-point division by zero, an invalid\n"
                                "operation or an overflow, which the model raises instead of computing with\n"
                                "infinities or NaN. A subclass of the builtin ArithmeticError; also\n"
                                "reachable as ringjump.ArithmeticError, its earlier name.\n\n"
                                "Attributes:\n"
                                "    fault: the fault's text, \"Invalid floating point operation\",\n"
                                "        \"Floating point division by zero\" or \"Floating point overflow\".\n"
                                "    sim_time: the ring's clock in s when the fault happened (the start of the\n"
                                "        faulting step). In a measurement run the clock counts from the start of\n"
                                "        the press, and from the release after it.",
                                PyExc_ArithmeticError, nullptr);
  if (!g_arithmeticError) throw py::error_already_set();
  m.attr("ArithmeticFault") = py::reinterpret_borrow<py::object>(g_arithmeticError);
  // The earlier name, for code already written (it shadows the builtin, so
  // the package leaves it out of __all__).
  m.attr("ArithmeticError") = py::reinterpret_borrow<py::object>(g_arithmeticError);
  g_runawayWarning = PyErr_NewExceptionWithDoc(
      "ringjump.RunawayWarning",
      "Warned once when a Ring does what no elastic ring under its forces can: its energy grows\n"
      "beyond what its DisForce, load and weight can put in (its step does not hold: a time\n"
      "step or parameters the step cannot follow), or it folds over. What it does from then on\n"
      "means nothing; Ring.runaway says what was found and when. A subclass of RuntimeWarning.",
      PyExc_RuntimeWarning, nullptr);
  if (!g_runawayWarning) throw py::error_already_set();
  m.attr("RunawayWarning") = py::reinterpret_borrow<py::object>(g_runawayWarning);
}

void WarnOfRunaway(const std::string& text) {
  if (PyErr_WarnEx(g_runawayWarning, text.c_str(), 2) != 0) throw py::error_already_set();
}

std::string AtTime(double simTime) { return " at simulated time " + RoundTripText(simTime) + " s"; }

void ThrowArithmeticError(const std::string& context, const std::string& fault, const std::string& where,
                          double simTime) {
  // Calling the type makes an instance, which can take the two attributes before it is raised. An
  // empty context, the fault "Floating point overflow" and AtTime's text for 0.5 read "Floating
  // point overflow at simulated time 0.5 s".
  py::object error = py::reinterpret_borrow<py::object>(g_arithmeticError)(context + fault + where);
  error.attr("fault") = fault;
  error.attr("sim_time") = simTime;
  // Must come before the throw: error_already_set picks up the error that is current when it is
  // constructed, and pybind11 hands that back to the Python caller.
  PyErr_SetObject(g_arithmeticError, error.ptr());
  throw py::error_already_set();
}

}  // namespace ringjump::python
