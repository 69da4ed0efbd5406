#include "reset.h"

#include <cmath>
#include <stdexcept>

namespace ringjump {

double DeadZoneCurvature(double radius) {
  // The turn whose sine is 1/1000 on a segment of the 40-node ring, as the
  // law reads a curvature from it: k = 2 tan(theta / 2) / SegLen.
  const double segLen40 = std::sin(Pi / 40) * (2 * radius);
  return 2 * std::tan(std::asin(0.001) / 2) / segLen40;
}

TStraightJoint StraightJointOf(double radius, TResolution res) {
  TStraightJoint out;
  const double segLen = std::sin(Pi / res.Nodes) * (2 * radius);
  const double curvature = DeadZoneCurvature(radius);
  // 40 nodes keep the literal bound, to the bit; other node counts the
  // turn whose curvature is the 40-node ring's.
  if (res.Nodes != 40) out.StraightDivisor = 1 / std::sin(2 * std::atan(curvature * segLen / 2));
  if (res.BendLaw == TBendLaw::Ramp) out.RampInvBand = 1 / (res.RampWidth * curvature);
  return out;
}

void ResetModel(TModel& m, const TReadParameter& read) {
  const TResolution res = m.Resolution;
  if (!ValidResolution(res))
    throw std::invalid_argument(
        "the ring needs an even number of nodes from 12 to 400, "
        "a time step from 5E-8 to 5E-6 s and a ramp width from 0 to 100");
  // The half ring's nodes/2 + 1 integrated nodes and the four mirror slots.
  m.NodeCount = res.Nodes / 2 + 5;
  m.StartPosForceOn = false;
  // The arrays are fixed-size; NodeCount alone marks them as sized.
  m.Nodes = res.Nodes;
  m.TimeStep = res.TimeStep;
  m.BendLaw = res.BendLaw;
  m.RampWidth = res.RampWidth;
  m.HalfTimeStepSq = res.TimeStep * res.TimeStep / 2;
  m.AngleStep = 2 * Pi / res.Nodes;  // Pi / 20 for 40 nodes, to the bit
  // Settling damping acts on every node: keep its total over the ring as
  // for 40 nodes (40.0 / 40 is exactly 1).
  m.SettleCoeff = SettleCoeffAt40Nodes * (40.0 / res.Nodes);

  m.RingLength = read(TParameter::RingLength);
  m.LoadMass = read(TParameter::LoadMass);
  m.BendCoeff = read(TParameter::BendCoeff);
  m.Dissip = read(TParameter::Dissip);

  m.Radius = m.RingLength / 2 / Pi;
  m.RingMass = 0.041063 * m.RingLength + 0.000464;  // 41.063 g per metre plus 0.464 g
  m.NodeMass = m.RingMass / res.Nodes;              // spread over the nodes of the whole ring
  m.AreaMoment = AreaMomentValue;
  m.DragCoeff = 0.014036 * m.Radius * 1.2 / m.RingMass;
  m.SegLen = std::sin(Pi / res.Nodes) * (2 * m.Radius);  // side of the inscribed regular polygon
  const TStraightJoint straight = StraightJointOf(m.Radius, res);
  m.StraightDivisor = straight.StraightDivisor;
  m.RampInvBand = straight.RampInvBand;

  // A circle of radius Radius resting on the floor: centre at Radius + HalfThickness.
  for (int i = 0; i <= m.NodeCount - 5; ++i) {
    const double theta = i * m.AngleStep;
    m.Pos[i] = {m.Radius * std::sin(theta), m.Radius * std::cos(theta) + (m.Radius + HalfThickness)};
    m.Vel[i] = {0.0, 0.0};
    m.Acc[i] = {0.0, 0.0};
  }
  UpdateMirrorSlots(m);
  m.SimTime = 0.0;
}

void ResetModel(TModel& m, const TParameters& p) {
  // The parameters that no entry gives, then the entries' four in their order.
  TParameters others = p;
  others.RingLength = m.RingLength;
  others.LoadMass = m.LoadMass;
  others.BendCoeff = m.BendCoeff;
  others.Dissip = m.Dissip;
  static_cast<TParameters&>(m) = others;
  ResetModel(m, [&p](TParameter which) {
    switch (which) {
      case TParameter::RingLength: return p.RingLength;
      case TParameter::LoadMass: return p.LoadMass;
      case TParameter::BendCoeff: return p.BendCoeff;
      case TParameter::Dissip: return p.Dissip;
    }
    return 0.0;
  });
}

}  // namespace ringjump
