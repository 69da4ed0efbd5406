#include "reset.h"

#include <cmath>

namespace ringjump {

void ResetModel(TModel& m, const TReadParameter& read) {
  m.NodeCount = kNodeSlots;
  m.StartPosForceOn = false;
  // The arrays are fixed-size; NodeCount alone marks them as sized.
  m.RingLength = read(TParameter::RingLength);
  m.LoadMass = read(TParameter::LoadMass);
  m.BendCoeff = read(TParameter::BendCoeff);
  m.Dissip = read(TParameter::Dissip);

  m.Radius = m.RingLength / 2 / Pi;
  m.RingMass = 0.041063 * m.RingLength + 0.000464;  // 41.063 g per metre plus 0.464 g
  m.NodeMass = m.RingMass / 40;                     // spread over the 40 nodes of the whole ring
  m.AreaMoment = AreaMomentValue;
  m.DragCoeff = 0.014036 * m.Radius * 1.2 / m.RingMass;
  m.SegLen = std::sin(Pi / 40) * (2 * m.Radius);  // side of the inscribed regular 40-gon

  // A circle of radius Radius resting on the floor: centre at Radius + HalfThickness.
  for (int i = 0; i <= m.NodeCount - 5; ++i) {
    const double theta = i * AngleStep;
    m.Pos[i] = {m.Radius * std::sin(theta), m.Radius * std::cos(theta) + (m.Radius + HalfThickness)};
    m.Vel[i] = {0.0, 0.0};
    m.Acc[i] = {0.0, 0.0};
  }
  UpdateMirrorSlots(m);
  m.SimTime = 0.0;
}

void ResetModel(TModel& m, TParameters p) {
  ResetModel(m, [p](TParameter which) {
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
