#include "validation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ringjump {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double RadiusOf(double ringLength) { return ringLength / 2 / Pi; }
double MassPerLength(double ringLength) {
  TModel m;
  ResetModel(m, TParameters{.RingLength = ringLength});
  return m.RingMass / ringLength;
}

// The time step for a measurement at `nodes`: 1 us, or half the stable
// step where that is smaller.
double StepFor(const TParameters& p, int nodes) {
  return std::min(kDefaultTimeStep, std::max(kMinTimeStep, StableTimeStep(p, {nodes, kMaxTimeStep}) / 2));
}

TModel Ring(const TParameters& p, int nodes, double dt) {
  TModel m;
  m.Resolution = {nodes, dt};
  ResetModel(m, p);
  return m;
}

// The angle of integrated node i from the top, and the ring's centre.
double AngleOf(const TModel& m, int i) { return i * m.AngleStep; }
TVec2 CentreOf(const TModel& m) { return {0.0, HeightOf(m) + m.Radius + HalfThickness}; }

// The mode-n content of the ring's radial shape: sum over the whole ring of
// (r_i - R) cos(n phi_i), each half-ring node standing for its mirror image.
double ModeAmplitude(const TModel& m, int n) {
  const int last = m.NodeCount - 5;
  const TVec2 c = CentreOf(m);
  double a = 0;
  for (int i = 0; i <= last; ++i) {
    const double r = VecLength(VecSub(m.Pos[i], c));
    a += (i == 0 || i == last ? 1.0 : 2.0) * (r - m.Radius) * std::cos(n * AngleOf(m, i));
  }
  return a;
}

// The tangential over the radial amplitude, U / W, of mode n's flexural
// branch in the extensible ring with the model's law: from the row of U,
// U / W = -K_UW / (K_UU - w^2). A thin ring's is -1 / n, the inextensible shape.
double FlexuralShape(const TParameters& p, int n) {
  const TRingStiffness s = RingStiffnessOf(p);
  const double r = RadiusOf(p.RingLength), mu = MassPerLength(p.RingLength);
  const double a = s.StretchStiffness / (mu * r * r), b = s.BendingStiffness / (mu * r * r * r * r);
  const double w = 2 * Pi * ExtensibleFrequency(p, n, true);
  return -(a * n + b * n * (n * n + 2)) / (a * n * n + 3 * b * n * n - w * w);
}

// Mode n's frequency (Hz) of a free ring: lifted far above the floor,
// without damping, started in the mode's flexural shape (w = e R cos(n phi),
// u = shape w / cos(n phi) sin(n phi) tangential, FlexuralShape) so that its
// extensional branch hardly rings, and timed over some periods by the zero
// crossings of its amplitude.
double MeasureFrequency(const TParameters& base, int nodes, double dt, int n, double expected) {
  const double shape = FlexuralShape(base, n);
  TParameters p = base;
  p.Dissip = 0;
  p.LoadMass = 0;
  TModel m = Ring(p, nodes, dt);
  const double e = 1e-3;
  const int last = m.NodeCount - 5;
  for (int i = 0; i <= last; ++i) {
    const double phi = AngleOf(m, i);
    const double w = e * m.Radius * std::cos(n * phi), u = shape * e * m.Radius * std::sin(n * phi);
    const TVec2 radial{std::sin(phi), std::cos(phi)}, tangential{std::cos(phi), -std::sin(phi)};
    m.Pos[i] = VecAdd(m.Pos[i], VecAdd(VecScale(radial, w), VecScale(tangential, u)));
    m.Pos[i].Y += 100.0;  // m: far above the floor for the whole flight
  }
  UpdateMirrorSlots(m);
  const double periods = 12, duration = std::min(periods / expected, 1.5);
  const int every = std::max(1, static_cast<int>(1.0 / (expected * 200) / dt));  // ~200 samples a period
  double previous = ModeAmplitude(m, n), previousTime = 0;
  std::vector<double> crossings;
  for (std::int64_t k = 1; static_cast<double>(k) * dt <= duration; ++k) {
    StepModel(m);
    if (k % every != 0) continue;
    const double a = ModeAmplitude(m, n), t = static_cast<double>(k) * dt;
    if ((a > 0) != (previous > 0)) {
      crossings.push_back(previousTime + (t - previousTime) * previous / (previous - a));
    }
    previous = a;
    previousTime = t;
  }
  if (crossings.size() < 3) return kNaN;
  // A mode that mixes with another (a thick ring's extensional branch)
  // crosses zero irregularly: no frequency then.
  double shortest = crossings[1] - crossings[0], longest = shortest;
  for (std::size_t i = 2; i < crossings.size(); ++i) {
    shortest = std::min(shortest, crossings[i] - crossings[i - 1]);
    longest = std::max(longest, crossings[i] - crossings[i - 1]);
  }
  if (longest > 1.2 * shortest) return kNaN;
  return static_cast<double>(crossings.size() - 1) / (2 * (crossings.back() - crossings.front()));
}

// The ring's diameter from the top node to the bottom node, settled on the
// floor under the settling damping, with `load` kg on the top node.
double SettledDiameter(const TParameters& base, int nodes, double dt, double load) {
  TParameters p = base;
  p.Dissip = 0;  // the settling damping alone, which every node count can take at its step
  p.LoadMass = load;
  TModel m = Ring(p, nodes, dt);
  if (load > 0) ToggleLoad(m);
  ToggleStartPosForce(m);
  const double duration = 2.0;  // s: the settling damping's rate (~18/s) leaves 1e-15 of any motion
  for (std::int64_t k = 1; static_cast<double>(k) * dt <= duration; ++k) StepModel(m);
  return m.Pos[0].Y - m.Pos[m.NodeCount - 5].Y;
}

// The accelerations (m/s^2) of the integrated nodes of a ring at rest in
// these positions, far above the floor: one step from rest leaves
// Vel = Acc dt.
std::vector<TVec2> AccelerationsAt(const TModel& start) {
  TModel m = start;
  for (int i = 0; i < m.NodeCount; ++i) m.Vel[i] = {0.0, 0.0};
  UpdateMirrorSlots(m);
  StepModel(m);
  std::vector<TVec2> a;
  a.reserve(static_cast<std::size_t>(m.NodeCount));
  for (int i = 0; i <= m.NodeCount - 5; ++i) a.push_back(VecScale(m.Vel[i], 1 / m.TimeStep));
  return a;
}

// Solves A x = b in place by Gaussian elimination with partial pivoting.
std::vector<double> Solve(std::vector<std::vector<double>> a, std::vector<double> b) {
  const std::size_t n = b.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  for (std::size_t c = n; c-- > 0;) {
    double s = b[c];
    for (std::size_t k = c + 1; k < n; ++k) s -= a[c][k] * x[k];
    x[c] = s / a[c][c];
  }
  return x;
}

// The diametral compression under a force P on the top node against the
// bottom node held in place, without gravity's own sag: the model's
// stiffness about the circle (central differences of its accelerations),
// solved for the half ring's free coordinates (node 0 and the bottom node
// stay on the axis; the bottom node's height is held).
double LinearCompression(const TParameters& base, int nodes, double dt, double force) {
  TParameters p = base;
  p.Dissip = 0;
  p.LoadMass = 0;
  TModel ring = Ring(p, nodes, dt);
  const int last = ring.NodeCount - 5;
  for (int i = 0; i <= last; ++i) ring.Pos[i].Y += 100.0;  // far above the floor
  // Unknowns: y of nodes 0..last-1, x of nodes 1..last-1.
  struct TCoordinate {
    int node;
    bool y;
  };
  std::vector<TCoordinate> unknowns;
  unknowns.reserve(2 * static_cast<std::size_t>(last));
  for (int i = 0; i < last; ++i) unknowns.push_back({i, true});
  for (int i = 1; i < last; ++i) unknowns.push_back({i, false});
  const std::size_t n = unknowns.size();
  const auto component = [](TVec2 v, bool y) { return y ? v.Y : v.X; };
  const double h = 1e-6 * ring.Radius;
  std::vector<std::vector<double>> stiffness(n, std::vector<double>(n));
  for (std::size_t c = 0; c < n; ++c) {
    TModel plus = ring, minus = ring;
    (unknowns[c].y ? plus.Pos[unknowns[c].node].Y : plus.Pos[unknowns[c].node].X) += h;
    (unknowns[c].y ? minus.Pos[unknowns[c].node].Y : minus.Pos[unknowns[c].node].X) -= h;
    const std::vector<TVec2> ap = AccelerationsAt(plus), am = AccelerationsAt(minus);
    // K = -d(force)/du: the force a displacement calls up opposes it.
    for (std::size_t r = 0; r < n; ++r)
      stiffness[r][c] =
          -ring.NodeMass *
          (component(ap[unknowns[r].node], unknowns[r].y) - component(am[unknowns[r].node], unknowns[r].y)) / (2 * h);
  }
  std::vector<double> load(n, 0.0);
  load[0] = -force;  // down on node 0
  return -Solve(std::move(stiffness), std::move(load))[0];
}

double Order(const std::vector<double>& f) {
  if (f.size() < 3) return kNaN;
  const std::size_t k = f.size() - 1;
  const double coarse = f[k - 2] - f[k - 1], fine = f[k - 1] - f[k];
  if (!(std::fabs(fine) < std::fabs(coarse)) || fine == 0) return kNaN;
  return std::log2(std::fabs(coarse / fine));
}

}  // namespace

double ThinRingFrequency(const TParameters& p, int n) {
  const double r = RadiusOf(p.RingLength), ei = RingStiffnessOf(p).BendingStiffness;
  return n * (n * n - 1) / (2 * Pi * r * r) * std::sqrt(ei / (MassPerLength(p.RingLength) * (n * n + 1)));
}

double ExtensibleFrequency(const TParameters& p, int n, bool modelLaw) {
  const TRingStiffness s = RingStiffnessOf(p);
  const double r = RadiusOf(p.RingLength), mu = MassPerLength(p.RingLength);
  const double a = s.StretchStiffness / (mu * r * r), b = s.BendingStiffness / (mu * r * r * r * r);
  const double nn = n * n;
  const double trace = a * (nn + 1) + b * (modelLaw ? nn * nn + 5 * nn : nn * (nn + 1));
  const double det = a * b * nn * (nn - 1) * (nn - 1);
  // The lower root, in the form that does not cancel.
  const double w2 = 2 * det / (trace + std::sqrt(trace * trace - 4 * det));
  return std::sqrt(w2) / (2 * Pi);
}

double CompressionOf(const TParameters& p, double force, double coupling) {
  const TRingStiffness s = RingStiffnessOf(p);
  const double r = RadiusOf(p.RingLength), k = Pi / 4 - 2 / Pi;
  const double factor = coupling == 0 ? k : k * (1 + coupling * s.Slenderness) + 2 * s.Slenderness / Pi;
  return factor * force * r * r * r / s.BendingStiffness;
}

TValidation Validate(const TValidationOptions& options) {
  const TParameters& p = options.Params;
  if (!(p.RingLength > 0 && p.RingLength < 2 * Pi * NaturalBendRadius) || !(p.BendCoeff > 0))
    throw std::invalid_argument(
        "validate needs a ring shorter than 2 pi NaturalBendRadius (0.997 m) and a positive bending coefficient: "
        "only there does the bending law restore a bent joint like an elastic ring");
  TValidation v;
  v.Nodes = options.Nodes;
  std::sort(v.Nodes.begin(), v.Nodes.end());
  if (v.Nodes.empty() || std::adjacent_find(v.Nodes.begin(), v.Nodes.end()) != v.Nodes.end())
    throw std::invalid_argument("validate needs different node counts");
  v.Stiffness = RingStiffnessOf(p);
  const double r = RadiusOf(p.RingLength);
  v.StripSlenderness = Thickness * Thickness / (12 * r * r);
  // A force that compresses the thin ring by a thousandth of its radius.
  v.ForceN = 1e-3 * r * v.Stiffness.BendingStiffness / ((Pi / 4 - 2 / Pi) * r * r * r);
  for (int k = 0; k < 3; ++k) {
    const int n = k + 2;
    v.Frequency[k].ThinRing = ThinRingFrequency(p, n);
    v.Frequency[k].Extensible = ExtensibleFrequency(p, n, false);
    v.Frequency[k].ModelLaw = ExtensibleFrequency(p, n, true);
  }
  v.Compression.ThinRing = CompressionOf(p, v.ForceN, 0);
  v.Compression.Extensible = CompressionOf(p, v.ForceN, 1);
  v.Compression.ModelLaw = CompressionOf(p, v.ForceN, 3);
  for (int nodes : v.Nodes) {
    TParameters undamped = p;
    undamped.Dissip = 0;
    const double dt = StepFor(undamped, nodes);
    v.TimeSteps.push_back(dt);
    for (TValidated& f : v.Frequency) {
      const int n = static_cast<int>(&f - v.Frequency) + 2;
      f.Measured.push_back(MeasureFrequency(p, nodes, dt, n, f.ModelLaw));
    }
    const double load = v.ForceN / Gravity;
    v.Compression.Measured.push_back(LinearCompression(p, nodes, dt, v.ForceN));
    v.SettledCompression.push_back(SettledDiameter(p, nodes, dt, 0) - SettledDiameter(p, nodes, dt, load));
    if (options.Progress) options.Progress(nodes, v.TimeSteps.size(), v.Nodes.size());
  }
  for (TValidated& f : v.Frequency) f.Order = Order(f.Measured);
  v.Compression.Order = Order(v.Compression.Measured);
  return v;
}

}  // namespace ringjump
