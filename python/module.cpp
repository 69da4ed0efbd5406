// ringjump._core: the C++ side of the Python module ringjump. The package's
// __init__.py checks the arguments and carries the public documentation;
// the core computes with the same model code as the window and ringjump-cli.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "params.h"
#ifdef RINGJUMP_PYTHON_VIDEO
#include "video.h"
#endif
#include "formats/jump_table.h"
#include "model/ring.h"
#include "platform/version.h"

namespace py = pybind11;

PYBIND11_MODULE(_core, m) {
  m.doc() = "The C++ core of ringjump; use the package ringjump.";
  m.attr("__version__") = ringjump::ProgramVersion();
  m.attr("__revision__") = ringjump::SourceRevision();
  m.attr("MIN_NODES") = ringjump::kMinNodes;
  m.attr("MAX_NODES") = ringjump::kMaxNodes;
  m.attr("MIN_DT") = ringjump::kMinTimeStep;
  m.attr("MAX_DT") = ringjump::kMaxTimeStep;
  m.attr("DEFAULT_NODES") = ringjump::kDefaultNodes;
  m.attr("DEFAULT_DT") = ringjump::kDefaultTimeStep;
  py::tuple columns(ringjump::JumpTableColumns().size());
  for (std::size_t i = 0; i < ringjump::JumpTableColumns().size(); ++i) columns[i] = ringjump::JumpTableColumns()[i];
  m.attr("TABLE_COLUMNS") = columns;
  ringjump::python::BindTables(m);
  ringjump::python::BindErrors(m);
  ringjump::python::BindRing(m);
  ringjump::python::BindRuns(m);
  ringjump::python::BindStudy(m);
  ringjump::python::BindFit(m);
#ifdef RINGJUMP_PYTHON_VIDEO
  ringjump::python::BindVideo(m);
#endif
}
