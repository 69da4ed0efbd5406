#include "energy.h"

#include <cmath>

#include "model/arith/fault.h"
#include "observables.h"

namespace ringjump {

namespace {

// The bending law's moment at turning angle phi >= 0 is
//   M = BendCoeff |R0 k - 1|,  k = +-2 tan(phi / 2) / SegLen
// for a counter-clockwise (+) or clockwise (-) turn. With a = 2 R0 / SegLen and the primitive
//   P(phi) = -2 a ln cos(phi / 2)   of   a tan(phi / 2),
// a clockwise joint stores BendCoeff [P + phi] from phi0 to phi; a
// counter-clockwise one BendCoeff times the integral of |a tan(phi / 2) - 1|,
// which changes sign where tan(phi / 2) = 1 / a.
double MomentIntegral(double a, double phi0, double phi, bool counterClockwise) {
  const auto primitive = [a](double x) { return -2 * a * std::log(std::cos(x / 2)); };
  if (!counterClockwise) return (primitive(phi) + phi) - (primitive(phi0) + phi0);
  const auto signedPart = [&](double from, double to) { return (primitive(to) - to) - (primitive(from) - from); };
  const double zero = 2 * std::atan(1 / a);  // where the moment vanishes
  if (phi <= zero || phi0 >= zero) return std::fabs(signedPart(phi0, phi));
  return std::fabs(signedPart(phi0, zero)) + std::fabs(signedPart(zero, phi));
}

// The ramp law's energy over its band, from straight to phi (below the band's
// edge): the moment times the weight |k| RampInvBand, by Simpson's rule.
double RampBandIntegral(double a, double phi, bool counterClockwise, double segLen, double invBand) {
  const auto integrand = [&](double x) {
    const double t = std::tan(x / 2);
    const double moment = counterClockwise ? std::fabs(a * t - 1) : a * t + 1;
    return moment * (2 * t / segLen * invBand);
  };
  constexpr int kIntervals = 64;  // even
  const double h = phi / kIntervals;
  double sum = integrand(0) + integrand(phi);
  for (int i = 1; i < kIntervals; ++i) sum += (i % 2 == 1 ? 4 : 2) * integrand(i * h);
  return sum * h / 3;
}

}  // namespace

double JointBendingEnergy(const TModel& m, double turn) {
  // The law's clamp (sin 0.9999, beyond which the moment stays as it is
  // there), and either the notch law's dead zone (a sine of at most
  // 1 / StraightDivisor) or the ramp law's band.
  const double clamp = std::asin(0.9999);
  const double phi = std::fabs(turn);
  const double a = 2 * NaturalBendRadius / m.SegLen;
  const bool counterClockwise = turn > 0;
  const double bend = std::fabs(m.BendCoeff);
  double energy = 0.0, from = 0.0;
  if (m.RampInvBand > 0) {
    // Where the ramp reaches the whole moment: k = 1 / RampInvBand.
    const double band = std::fmin(2 * std::atan(m.SegLen / (2 * m.RampInvBand)), clamp);
    energy = bend * RampBandIntegral(a, std::fmin(phi, band), counterClockwise, m.SegLen, m.RampInvBand);
    from = band;
  } else {
    from = std::asin(1 / m.StraightDivisor);
  }
  if (phi <= from) return energy;
  energy += bend * MomentIntegral(a, from, std::fmin(phi, clamp), counterClockwise);
  if (phi > clamp) {
    const double k = a * std::tan(clamp / 2);
    energy += bend * std::fabs(counterClockwise ? k - 1 : k + 1) * (phi - clamp);
  }
  return energy;
}

TEnergies ComputeEnergies(const TModel& m) {
  TEnergies e{};
  if (m.NodeCount < 5) return e;
  const int last = m.NodeCount - 5;
  // The whole ring: the half ring and its mirror image. Node i of the half
  // ring stands for itself and its mirror image, except the axis nodes.
  const auto node = [&](int i) {
    return i < 0 ? VecMirror(m.Pos[-i]) : (i > last ? VecMirror(m.Pos[2 * last - i]) : m.Pos[i]);
  };
  const auto weight = [last](int i) { return i == 0 || i == last ? 1.0 : 2.0; };

  double kinetic = 0.0;
  for (int i = 0; i <= last; ++i) kinetic += weight(i) * VecDot(m.Vel[i], m.Vel[i]);
  e.KineticTotal = 0.5 * m.NodeMass * kinetic;
  const double v = CenterVelOf(m);
  e.KineticCom = 0.5 * m.RingMass * v * v;

  // Segments (i, i + 1) of the half ring, each also in the mirror half.
  const double stiffness = Thickness * Thickness * m.StretchModulus / m.SegLen;  // E A / SegLen, N/m
  for (int i = 0; i < last; ++i) {
    const double stretch = VecLength(VecSub(m.Pos[i + 1], m.Pos[i])) - m.SegLen;
    e.Stretch += 2 * 0.5 * stiffness * stretch * stretch;
  }
  // Joints centred on every node; the two axis joints reach into the mirror
  // half. The turn is the geometric angle between the edges: the law's own
  // angle, asin(C / SegLen^2), shrinks with the edges' lengths, and would
  // make a compressed ring look straighter than it stood at the reset.
  for (int i = 0; i <= last; ++i) {
    const TVec2 e1 = VecSub(node(i), node(i - 1)), e2 = VecSub(node(i + 1), node(i));
    e.Bending += weight(i) * JointBendingEnergy(m, std::atan2(VecCross(e1, e2), VecDot(e1, e2)));
  }
  e.Gravity = m.RingMass * Gravity * HeightOf(m);
  // Speeds and stretches the step still takes can square beyond a double.
  for (double part : {e.KineticCom, e.KineticTotal, e.Stretch, e.Bending, e.Gravity}) RequireFinite(part);
  return e;
}

}  // namespace ringjump
