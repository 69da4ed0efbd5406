// ringjump.Ring's core: one ring, stepped with the GIL released and observed
// as the window's labels observe it. The package's Ring checks the arguments.
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "arrays.h"
#include "bindings.h"
#include "errors.h"
#include "model/arith/fault.h"
#include "model/physics/energy.h"
#include "model/ring.h"
#include "params.h"
#include "slices.h"
#include "study/guard.h"
#include "study/runaway.h"
#ifdef RINGJUMP_PYTHON_VIDEO
#include "video.h"
#endif

namespace ringjump::python {

namespace py = pybind11;

namespace {

class TRing {
 public:
  // A ring of `job`'s parameters and resolution.
  explicit TRing(const TRunJob& job) : job_(job) {
    m_.Resolution = job_.Resolution;
    if (const auto refused = RefusedResolution(job_.Params, m_.Resolution, ".")) throw py::value_error(*refused);
    ResetModel(m_, job_.Params);
    watch_.emplace(m_);
  }

  // Stands the ring upright and at rest again, with the same parameters.
  void Reset() {
    TUse use(*this);
    ResetModel(m_, job_.Params);
    watch_.emplace(m_);
  }

  void Step(std::int64_t n) {
    TUse use(*this);
    Stepped([&] {
      RunInSlices(n, [this](std::int64_t, std::int64_t count) {
        for (std::int64_t k = 0; k < count; ++k) StepWatched();
      });
    });
  }

  // What the ring did that no elastic ring can, and when; None while it holds.
  py::object Runaway() {
    TUse use(*this);
    if (!watch_->Found()) return py::none();
    return py::str(RunawayText(*watch_->Runaway(), "."));
  }

#ifdef RINGJUMP_PYTHON_VIDEO
  py::array Render(int width, int height) {
    TUse use(*this);
    return RenderRing(m_, width, height);
  }

  py::bytes RenderPng(int width, int height) {
    TUse use(*this);
    return RenderRingPng(m_, width, height);
  }
#endif

  // The rows `ringjump-cli trace` prints: the observables after every
  // `every`-th of `steps` steps.
  py::array Trace(std::int64_t steps, std::int64_t every) {
    TUse use(*this);
    std::vector<TTracePoint> rows;
    rows.reserve(static_cast<std::size_t>(steps / every));
    Stepped([&] {
      RunInSlices(steps, [&](std::int64_t done, std::int64_t count) {
        for (std::int64_t k = done + 1; k <= done + count; ++k) {
          StepWatched();
          if (k % every != 0) continue;
          ComputeHeight(m_);
          ComputeCenterVel(m_);
          ComputeApexEstimate(m_);
          rows.push_back({m_.SimTime, m_.Height, m_.CenterVel, m_.ApexEstimate});
        }
      });
    });
    return TraceArray(rows);
  }

  void Toggle(void (*toggle)(TModel&)) {
    TUse use(*this);
    toggle(m_);
  }

  // Even a plain read takes the ring, since a thread stepping it without the GIL may be changing
  // the clock. The caller then gets a RuntimeError instead of a half-updated value.
  double SimTime() {
    TUse use(*this);
    return m_.SimTime;
  }

  // Reading the height also stores it in the model, where State picks it up; the motion of the
  // ring is not advanced.
  double Height() {
    TUse use(*this);
    Checked([this] { ComputeHeight(m_); });
    return m_.Height;
  }

  double CenterVel() {
    TUse use(*this);
    Checked([this] { ComputeCenterVel(m_); });
    return m_.CenterVel;
  }

  // The estimate reads the stored observables, so they are computed first.
  double ApexEstimate() {
    TUse use(*this);
    Checked([this] {
      ComputeHeight(m_);
      ComputeCenterVel(m_);
      ComputeApexEstimate(m_);
    });
    return m_.ApexEstimate;
  }

  py::array Positions() {
    TUse use(*this);
    return WholeRing(m_.Pos);
  }

  // The mirror used for positions serves here as well: a node of the left half moves with the
  // opposite horizontal and the same vertical velocity as its twin.
  py::array Velocities() {
    TUse use(*this);
    return WholeRing(m_.Vel);
  }

  // The model keeps the load as a number rather than a switch; above the threshold it counts as
  // attached.
  bool LoadOn() {
    TUse use(*this);
    return m_.AttachedLoad > LoadOffThreshold;
  }
  bool SettleOn() {
    TUse use(*this);
    return m_.StartPosForceOn;
  }
  bool DisForceOn() {
    TUse use(*this);
    return m_.DisForceOn;
  }

  // Switches a toggle on or off: toggle(m_) when `on` differs from it now.
  void SetToggle(bool on, bool (TRing::*state)(), void (*toggle)(TModel&)) {
    // Takes no TUse of its own: the state getter and Toggle take one each, in turn, and would find
    // the ring busy. The GIL is held from one to the other, so no thread gets in between. Setting
    // load_on to True twice attaches the load once, as the second call finds nothing to change.
    if ((this->*state)() != on) Toggle(toggle);
  }

  // The energies of the current state, keyed as the time-series table's columns.
  py::dict Energies() {
    TUse use(*this);
    TEnergies e{};
    Checked([&] { e = ComputeEnergies(m_); });
    py::dict d;
    d["ke_com"] = e.KineticCom;
    d["ke_total"] = e.KineticTotal;
    d["stretch"] = e.Stretch;
    d["bending"] = e.Bending;
    d["gravity"] = e.Gravity;
    return d;
  }

  // The whole state, for pickle and copy: every parameter by name, the node
  // arrays, the clock and the switches. A ring made from it steps on bit for
  // bit as this one does.
  py::tuple State() {
    TUse use(*this);
    std::vector<double> nodes;
    nodes.reserve(6 * static_cast<std::size_t>(m_.NodeCount));
    for (const TNodeArray* a : {&m_.Pos, &m_.Vel, &m_.Acc})
      for (int i = 0; i < m_.NodeCount; ++i) {
        nodes.push_back((*a)[static_cast<std::size_t>(i)].X);
        nodes.push_back((*a)[static_cast<std::size_t>(i)].Y);
      }
    py::dict params;
    const TRunValues values = ValuesOf(job_);
    for (const TParamInfo& info : Parameters()) params[info.Name] = values[IndexOf(info.Id)];
    return py::make_tuple(kStateFormat, params, nodes, m_.SimTime, m_.AttachedLoad, m_.StartPosForceOn, m_.DisForceOn,
                          m_.Height, m_.CenterVel, m_.ApexEstimate);
  }

  static std::unique_ptr<TRing> FromState(const py::tuple& state) {
    const auto bad = [] { return py::value_error("not the state of a ringjump.Ring of this version"); };
    if (state.size() != 10 || state[0].cast<int>() != kStateFormat) throw bad();
    TRunValues values = WindowValues();
    for (const auto& [name, value] : state[1].cast<py::dict>()) {
      const std::optional<TParam> p = ParamNamed(py::str(name).cast<std::string>());
      if (!p) throw bad();
      values[IndexOf(*p)] = value.cast<double>();
      if (!Allowed(*p, values[IndexOf(*p)])) throw bad();
    }
    auto ring = std::make_unique<TRing>(JobOf(values));
    TModel& m = ring->m_;
    const auto nodes = state[2].cast<std::vector<double>>();
    if (nodes.size() != 6 * static_cast<std::size_t>(m.NodeCount)) throw bad();
    std::size_t k = 0;
    for (TNodeArray* a : {&m.Pos, &m.Vel, &m.Acc})
      for (int i = 0; i < m.NodeCount; ++i, k += 2) (*a)[static_cast<std::size_t>(i)] = {nodes[k], nodes[k + 1]};
    m.SimTime = state[3].cast<double>();
    m.AttachedLoad = state[4].cast<double>();
    m.StartPosForceOn = state[5].cast<bool>();
    m.DisForceOn = state[6].cast<bool>();
    m.Height = state[7].cast<double>();
    m.CenterVel = state[8].cast<double>();
    m.ApexEstimate = state[9].cast<double>();
    ring->watch_.emplace(m);
    return ring;
  }

  // A parameter's value, as Python shows it.
  py::object Parameter(TParam p) const { return PythonValue(p, InfoOf(p).Get(job_)); }

 private:
  // Holds the ring for one call. Steps run without the GIL, so another
  // Python thread could otherwise read or step the model meanwhile.
  class TUse {
   public:
    explicit TUse(TRing& ring) : ring_(ring) {
      // Throwing before the flag is set matters: the destructor of a TUse that failed to construct
      // does not run, so the flag of the call in progress stays up.
      if (ring_.busy_) throw std::runtime_error("the ring is in use by another thread");
      ring_.busy_ = true;
    }
    // Runs on exceptions too, so a fault or a refused argument does not leave the ring busy for
    // good.
    ~TUse() { ring_.busy_ = false; }
    // A copy would lower the flag when it is destroyed, while the first TUse still holds the ring.
    TUse(const TUse&) = delete;
    TUse& operator=(const TUse&) = delete;

   private:
    TRing& ring_;
  };

  // One step, and the ring watched for a runaway every millisecond of a
  // default ring's steps (as trace watches it).
  void StepWatched() {
    StepModel(m_);
    if (++sinceWatched_ < kWatchEvery) return;
    sinceWatched_ = 0;
    watch_->Check(m_);
  }

  // Steps as work does (Checked), the forces acting now noted first, and
  // warns of a runaway the steps found, once, and at the end of the call.
  template <typename F>
  void Stepped(F&& work) {
    watch_->Note(m_);
    const bool before = watch_->Found();
    Checked([&] {
      work();
      sinceWatched_ = 0;
      watch_->Check(m_);
    });
    if (!before && watch_->Found()) WarnOfRunaway(RunawayText(*watch_->Runaway(), "."));
  }

  // Runs work, turning the model's arithmetic faults into
  // ringjump.ArithmeticFault at the ring's clock.
  template <typename F>
  void Checked(F&& work) {
    // Catches the model's own fault type and lets other exceptions pass unchanged.
    // ThrowArithmeticError does not return.
    try {
      work();
    } catch (const ArithmeticError& e) {
      ThrowArithmeticError("", e.what(), AtTime(m_.SimTime), m_.SimTime);
    }
  }

  // The whole ring from the top node clockwise: the integrated half (top to
  // bottom node) and then the mirror images of its inner nodes, bottom up.
  py::array WholeRing(const TNodeArray& a) const {
    // The bottom node has index nodes / 2, with four more entries stored after it that are not
    // part of the output. A 40-node ring has NodeCount 25 and bottom 20.
    const int bottom = m_.NodeCount - 5;
    py::array_t<double> out({static_cast<py::ssize_t>(m_.Nodes), py::ssize_t{2}});
    // This access checks no bounds, so the two loops must fill exactly Nodes rows: bottom + 1 from
    // the first and bottom - 1 from the second, 21 + 19 = 40 in the example.
    auto r = out.mutable_unchecked<2>();
    py::ssize_t row = 0;
    for (int i = 0; i <= bottom; ++i, ++row) {
      r(row, 0) = a[i].X;
      r(row, 1) = a[i].Y;
    }
    // Leaves out the bottom node and node 0: they belong to both halves and would otherwise appear
    // twice.
    for (int i = bottom - 1; i >= 1; --i, ++row) {
      const TVec2 v = VecMirror(a[i]);
      r(row, 0) = v.X;
      r(row, 1) = v.Y;
    }
    return out;
  }

  static constexpr int kStateFormat = 2;
  static constexpr int kWatchEvery = 1000;  // steps

  TModel m_;
  TRunJob job_;
  std::optional<TRunawayWatch> watch_;  // since the last reset (or the state a ring was made from)
  int sinceWatched_ = 0;
  bool busy_ = false;  // only read and written with the GIL held
};

// The ring behind `self`. A Ring made by Ring.__new__ alone has none:
// pybind11 would hand a method uninitialised memory for it, so the methods
// take the Python object and look for a constructed ring themselves.
TRing& Core(py::handle self) {
  // Must precede the cast below, which is valid only for an object laid out by pybind11. Objects
  // of a Python subclass pass.
  if (!py::isinstance<TRing>(self))
    throw py::type_error("a ringjump.Ring method called on " + std::string(py::str(self.get_type().attr("__name__"))));
  auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
  // The false asks for an empty result instead of an exception when the type is not found, which
  // the null test below covers. The holder counts as constructed once __init__ or unpickling has
  // made the TRing.
  const py::detail::value_and_holder held =
      instance->get_value_and_holder(py::detail::get_type_info(typeid(TRing)), false);
  if (held.inst == nullptr || !held.holder_constructed())
    throw py::type_error(
        "this ringjump.Ring has no state (made by Ring.__new__ without __init__); "
        "make one with ringjump.Ring(...)");
  return *held.value_ptr<TRing>();
}

// A toggle's new value: True or False (numpy's booleans too), nothing else.
bool ToggleValue(const char* name, const py::object& value) {
  // The test for Python's own bool comes first and spares the numpy lookup in the usual case. The
  // integers 0 and 1 are refused, although a plain cast might take them.
  if (PyBool_Check(value.ptr()) || py::isinstance(value, py::module_::import("numpy").attr("bool_")))
    return value.cast<bool>();
  throw py::type_error(std::string(name) + " must be True or False, not " +
                       std::string(py::str(value.get_type().attr("__name__"))));
}

}  // namespace

void BindRing(py::module_& m) {
  // Every method takes the ring as its Python object and finds it through
  // Core: a Ring that was never initialised raises TypeError, not a crash.
  py::class_<TRing> ring(m, "Ring", "The core of ringjump.Ring (which checks the arguments).");
  ring.def(py::init([](double length, const py::dict& given) {
             TRunJob job = JobFromKeywords("Ring", given, WindowValues(), TTaking::Ring);
             job.Params.RingLength = length;
             return std::make_unique<TRing>(job);
           }),
           py::arg("length"), py::arg("params"))
      .def(
          "reset", [](py::handle r) { Core(r).Reset(); },
          "Stand the ring upright and at rest on the floor again, with its parameters, and set\n"
          "the clock to 0. The settling damping goes off; an attached load and the DisForce stay\n"
          "as they are.")
      .def(
          "step", [](py::handle r, std::int64_t n) { Core(r).Step(n); }, py::arg("n"),
          "Advance the ring by n time steps (checked core).")
      .def(
          "trace", [](py::handle r, std::int64_t steps, std::int64_t every) { return Core(r).Trace(steps, every); },
          py::arg("steps"), py::arg("every"), "Rows of observables (checked core).")
#ifdef RINGJUMP_PYTHON_VIDEO
      .def(
          "_render", [](py::handle r, int width, int height) { return Core(r).Render(width, height); },
          py::arg("width"), py::arg("height"), "The ring drawn as a video frame (checked core of Ring.render).")
      .def(
          "_render_png", [](py::handle r, int width, int height) { return Core(r).RenderPng(width, height); },
          py::arg("width"), py::arg("height"),
          "The ring drawn as a video frame, as PNG bytes (core of Ring._repr_png_).")
#endif
      .def(
          "toggle_load", [](py::handle r) { Core(r).Toggle(ToggleLoad); },
          "Attach the load (of `weight` kg) to the top node, or detach it.")
      .def(
          "toggle_settle", [](py::handle r) { Core(r).Toggle(ToggleStartPosForce); },
          "Switch the settling damping on or off: a force against every node's velocity\n"
          "(0.005 kg/s per node of a 40-node ring, the same total for other node counts)\n"
          "that brings the ring to rest.")
      .def(
          "toggle_disforce", [](py::handle r) { Core(r).Toggle(ToggleDisForce); },
          "Switch the DisForce on or off: a vertical force of disforce_scale / length on the top\n"
          "node (5 N m / length by default) that drives it towards (1 - disforce_depth) times the\n"
          "ring's diameter above the floor (two thirds of it by default).")
      .def_property(
          "load_on", [](py::handle r) { return Core(r).LoadOn(); },
          [](py::handle r, const py::object& on) {
            Core(r).SetToggle(ToggleValue("load_on", on), &TRing::LoadOn, ToggleLoad);
          },
          "True while the load hangs on the top node; set it to attach or detach the load.")
      .def_property(
          "settle_on", [](py::handle r) { return Core(r).SettleOn(); },
          [](py::handle r, const py::object& on) {
            Core(r).SetToggle(ToggleValue("settle_on", on), &TRing::SettleOn, ToggleStartPosForce);
          },
          "True while the settling damping acts; set it to switch the damping on or off.")
      .def_property(
          "disforce_on", [](py::handle r) { return Core(r).DisForceOn(); },
          [](py::handle r, const py::object& on) {
            Core(r).SetToggle(ToggleValue("disforce_on", on), &TRing::DisForceOn, ToggleDisForce);
          },
          "True while the DisForce acts; set it to switch the DisForce on or off.")
      .def_property_readonly(
          "sim_time", [](py::handle r) { return Core(r).SimTime(); }, "Simulated time in s since the last reset.")
      .def_property_readonly(
          "runaway", [](py::handle r) { return Core(r).Runaway(); },
          "None while the ring behaves as an elastic ring can; else what it did that none can, and\n"
          "when, as a text: its energy grew beyond what its forces (the DisForce, the load, its weight)\n"
          "can put in, the step not holding, or it folded over. Checked every 1000 steps and at the\n"
          "end of each step() or trace(), from the last reset on; ringjump.RunawayWarning is warned\n"
          "when it is first found.")
      .def_property_readonly(
          "height", [](py::handle r) { return Core(r).Height(); },
          "Rise in m of the whole ring's centre of mass above its height at rest,\n"
          "computed from the current state. Raises ringjump.ArithmeticFault on a fault.")
      .def_property_readonly(
          "center_vel", [](py::handle r) { return Core(r).CenterVel(); },
          "Vertical velocity in m/s of the whole ring's centre of mass (upward\n"
          "positive), computed from the current state. Raises ringjump.ArithmeticFault\n"
          "on a fault.")
      .def_property_readonly(
          "apex_estimate", [](py::handle r) { return Core(r).ApexEstimate(); },
          "Apex estimate in m: the height plus the rise of a point launched upward at\n"
          "center_vel under gravity and quadratic air drag, computed from the current\n"
          "state. Raises ringjump.ArithmeticFault on a fault.")
      .def_property_readonly(
          "positions", [](py::handle r) { return Core(r).Positions(); },
          "Node positions in m as a new numpy array of shape (nodes, 2), columns x and y\n"
          "(x right, y up, the floor at y = 0, the ring's axis at x = 0): the whole ring\n"
          "from the top node clockwise, nodes 0 .. nodes/2 of the computed right half and\n"
          "then the mirror images (x -> -x) of nodes nodes/2 - 1 .. 1.")
      .def_property_readonly(
          "velocities", [](py::handle r) { return Core(r).Velocities(); },
          "Node velocities in m/s as a new numpy array of shape (nodes, 2), in the order\n"
          "of positions.")
      .def(
          "energies", [](py::handle r) { return Core(r).Energies(); },
          "The energies in J of the current state, as a dict: ke_com (kinetic energy of the\n"
          "centre-of-mass motion), ke_total (kinetic energy of all nodes), stretch, bending, and\n"
          "gravity (gravitational energy relative to the ring as reset). The whole ring, both\n"
          "halves; the load's mass is not in them. Raises ringjump.ArithmeticFault on a fault.")
      .def(py::pickle([](py::handle r) { return Core(r).State(); }, &TRing::FromState));
  // A property for every parameter a ring takes, with its unit.
  for (const TParamInfo& info : Parameters()) {
    if (info.Id != TParam::Length && !Takes(info.Id, TTaking::Ring)) continue;
    const TParam p = info.Id;
    std::string doc = std::string(info.Meaning) + (*info.Unit ? std::string(", in ") + info.Unit : std::string()) + ".";
    doc[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(doc[0])));
    ring.def_property_readonly(
        info.Name, [p](py::handle r) { return Core(r).Parameter(p); }, doc.c_str());
  }
}

}  // namespace ringjump::python
