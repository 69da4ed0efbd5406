#pragma once
// Observables, computed on demand from the node state. Each throws
// ArithmeticError on a division by zero, an invalid operation or an overflow.

#include "state.h"

namespace ringjump {

// Mean over the nodes of the whole ring of a quantity equal on a node and
// its mirror image, from its value q(i) at the integrated nodes of a ring of
// nodeCount slots: the axis nodes count once, nodes 1..N-6 twice.
template <typename Q>
double TrapezoidMean(int nodeCount, Q q) {
  const int n = nodeCount;
  if (n < 5) return 0.0;  // before the first reset there is no ring to average
  double sum = 0.0;
  for (int i = 1; i <= n - 6; ++i) sum = sum + 2 * q(i);
  sum = sum + q(0);
  sum = sum + q(n - 5);
  return sum / 2 / (n - 5);
}

// Height and CenterVel of a ring whose nodes' heights and vertical
// velocities are y(i) and vy(i), wherever they are kept (a ring's own
// arrays, a lane of a batch).
template <typename Y>
double HeightFrom(const TRingModel& ring, Y y) {
  return TrapezoidMean(ring.NodeCount, y) - ring.Radius - HalfThickness;
}
template <typename V>
double CenterVelFrom(const TRingModel& ring, V vy) {
  return TrapezoidMean(ring.NodeCount, vy);
}

// Height and CenterVel of a state, without storing them or checking for
// faults: for code that observes a run without touching it.
double HeightOf(const TModel& m);
double CenterVelOf(const TModel& m);
// The apex estimate for the given height and centre velocity.
double ApexEstimateOf(const TModel& m, double height, double centerVel);

// Whether the whole ring (the half ring and its mirror image) has folded
// over: two of its segments that share no node cross, it is turned inside
// out (it runs round the other way than as reset), or its top node lies below
// its bottom node, as when a load and the DisForce together push the top
// node through the ring. What such a ring does is no jump of an elastic ring.
bool RingFolded(const TModel& m);

// Height: rise of the whole ring's centre of mass above its resting height.
void ComputeHeight(TModel& m);

// CenterVel: vertical velocity of the whole ring's centre of mass.
void ComputeCenterVel(TModel& m);

// ApexEstimate: Height plus the rise of a point launched at CenterVel under
// gravity and quadratic drag; reads the stored Height and CenterVel.
void ComputeApexEstimate(TModel& m);

}  // namespace ringjump
