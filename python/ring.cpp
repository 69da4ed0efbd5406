// ringjump.Ring's core: one ring, stepped with the GIL released and observed
// as the window's labels observe it. The package's Ring checks the arguments.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <pybind11/numpy.h>

#include "arrays.h"
#include "bindings.h"
#include "errors.h"
#include "model/arith/fault.h"
#include "model/ring.h"
#include "slices.h"
#include "study/guard.h"

namespace ringjump::python {

namespace py = pybind11;

namespace {

class TRing {
 public:
  TRing(double length, double weight, double bend, double dissip, int nodes, double dt)
      : params_{length, weight, bend, dissip} {
    m_.Resolution = {nodes, dt};
    if (const auto refused = RefusedResolution(params_, m_.Resolution, ".")) throw py::value_error(*refused);
    ResetModel(m_, params_);
  }

  // Stands the ring upright and at rest again, with the same parameters.
  void Reset() {
    TUse use(*this);
    ResetModel(m_, params_);
  }

  void Step(std::int64_t n) {
    TUse use(*this);
    Checked([&] {
      RunInSlices(n, [this](std::int64_t, std::int64_t count) {
        for (std::int64_t k = 0; k < count; ++k) StepModel(m_);
      });
    });
  }

  // The rows `ringjump-cli trace` prints: the observables after every
  // `every`-th of `steps` steps.
  py::array Trace(std::int64_t steps, std::int64_t every) {
    TUse use(*this);
    std::vector<TTracePoint> rows;
    rows.reserve(static_cast<std::size_t>(steps / every));
    Checked([&] {
      RunInSlices(steps, [&](std::int64_t done, std::int64_t count) {
        for (std::int64_t k = done + 1; k <= done + count; ++k) {
          StepModel(m_);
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

  double SimTime() {
    TUse use(*this);
    return m_.SimTime;
  }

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

  py::array Velocities() {
    TUse use(*this);
    return WholeRing(m_.Vel);
  }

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

  const TParameters& Params() const { return params_; }
  TResolution Resolution() const { return m_.Resolution; }

 private:
  // Holds the ring for one call. Steps run without the GIL, so another
  // Python thread could otherwise read or step the model meanwhile.
  class TUse {
   public:
    explicit TUse(TRing& ring) : ring_(ring) {
      if (ring_.busy_) throw std::runtime_error("the ring is in use by another thread");
      ring_.busy_ = true;
    }
    ~TUse() { ring_.busy_ = false; }
    TUse(const TUse&) = delete;
    TUse& operator=(const TUse&) = delete;

   private:
    TRing& ring_;
  };

  // Runs work, turning the model's arithmetic faults into
  // ringjump.ArithmeticError at the ring's clock.
  template <typename F>
  void Checked(F&& work) {
    try {
      work();
    } catch (const ArithmeticError& e) {
      ThrowArithmeticError("", e.what(), AtTime(m_.SimTime), m_.SimTime);
    }
  }

  // The whole ring from the top node clockwise: the integrated half (top to
  // bottom node) and then the mirror images of its inner nodes, bottom up.
  py::array WholeRing(const TNodeArray& a) const {
    const int bottom = m_.NodeCount - 5;
    py::array_t<double> out({static_cast<py::ssize_t>(m_.Nodes), py::ssize_t{2}});
    auto r = out.mutable_unchecked<2>();
    py::ssize_t row = 0;
    for (int i = 0; i <= bottom; ++i, ++row) {
      r(row, 0) = a[i].X;
      r(row, 1) = a[i].Y;
    }
    for (int i = bottom - 1; i >= 1; --i, ++row) {
      const TVec2 v = VecMirror(a[i]);
      r(row, 0) = v.X;
      r(row, 1) = v.Y;
    }
    return out;
  }

  TModel m_;
  TParameters params_;
  bool busy_ = false;  // only read and written with the GIL held
};

}  // namespace

void BindRing(py::module_& m) {
  py::class_<TRing>(m, "Ring", "The core of ringjump.Ring (which checks the arguments).")
      .def(py::init<double, double, double, double, int, double>(), py::arg("length"), py::arg("weight"),
           py::arg("bend"), py::arg("dissip"), py::arg("nodes"), py::arg("dt"))
      .def("reset", &TRing::Reset,
           "Stand the ring upright and at rest on the floor again, with its parameters, and set\n"
           "the clock to 0. The settling damping goes off; an attached load and the DisForce stay\n"
           "as they are.")
      .def("step", &TRing::Step, py::arg("n"), "Advance the ring by n time steps (checked core).")
      .def("trace", &TRing::Trace, py::arg("steps"), py::arg("every"), "Rows of observables (checked core).")
      .def(
          "toggle_load", [](TRing& r) { r.Toggle(ToggleLoad); },
          "Attach the load (of `weight` kg) to the top node, or detach it.")
      .def(
          "toggle_settle", [](TRing& r) { r.Toggle(ToggleStartPosForce); },
          "Switch the settling damping on or off: a force against every node's velocity\n"
          "(0.005 kg/s per node of a 40-node ring, the same total for other node counts)\n"
          "that brings the ring to rest.")
      .def(
          "toggle_disforce", [](TRing& r) { r.Toggle(ToggleDisForce); },
          "Switch the DisForce on or off: a vertical force of 5 N m / length on the top node\n"
          "that drives it towards two thirds of the ring's diameter above the floor.")
      .def_property_readonly("load_on", &TRing::LoadOn, "True while the load hangs on the top node.")
      .def_property_readonly("settle_on", &TRing::SettleOn, "True while the settling damping acts.")
      .def_property_readonly("disforce_on", &TRing::DisForceOn, "True while the DisForce acts.")
      .def_property_readonly("sim_time", &TRing::SimTime, "Simulated time in s since the last reset.")
      .def_property_readonly("height", &TRing::Height,
                             "Rise in m of the whole ring's centre of mass above its height at rest,\n"
                             "computed from the current state. Raises ringjump.ArithmeticError on a fault.")
      .def_property_readonly("center_vel", &TRing::CenterVel,
                             "Vertical velocity in m/s of the whole ring's centre of mass (upward\n"
                             "positive), computed from the current state. Raises ringjump.ArithmeticError\n"
                             "on a fault.")
      .def_property_readonly("apex_estimate", &TRing::ApexEstimate,
                             "Apex estimate in m: the height plus the rise of a point launched upward at\n"
                             "center_vel under gravity and quadratic air drag, computed from the current\n"
                             "state. Raises ringjump.ArithmeticError on a fault.")
      .def_property_readonly("positions", &TRing::Positions,
                             "Node positions in m as a new numpy array of shape (nodes, 2), columns x and y\n"
                             "(x right, y up, the floor at y = 0, the ring's axis at x = 0): the whole ring\n"
                             "from the top node clockwise, nodes 0 .. nodes/2 of the computed right half and\n"
                             "then the mirror images (x -> -x) of nodes nodes/2 - 1 .. 1.")
      .def_property_readonly("velocities", &TRing::Velocities,
                             "Node velocities in m/s as a new numpy array of shape (nodes, 2), in the order\n"
                             "of positions.")
      .def_property_readonly(
          "length", [](const TRing& r) { return r.Params().RingLength; }, "Ring length (circumference) in m.")
      .def_property_readonly(
          "weight", [](const TRing& r) { return r.Params().LoadMass; }, "Mass in kg of the load toggle_load attaches.")
      .def_property_readonly(
          "bend", [](const TRing& r) { return r.Params().BendCoeff; }, "Bending coefficient in N m.")
      .def_property_readonly(
          "dissip", [](const TRing& r) { return r.Params().Dissip; },
          "Dissipation (stretch and bending damping) coefficient in Pa s.")
      .def_property_readonly(
          "nodes", [](const TRing& r) { return r.Resolution().Nodes; }, "Number of nodes of the whole ring.")
      .def_property_readonly(
          "dt", [](const TRing& r) { return r.Resolution().TimeStep; }, "Time step in s.");
}

}  // namespace ringjump::python
