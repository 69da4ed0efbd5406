#pragma once
// The model against the classic theory of a ring: its in-plane flexural
// frequencies and its compression between two points, measured with the
// model's own laws at several node counts.
//
// Theory, for a ring of radius R = RingLength / 2 pi, mass per length mu,
// EI = |BendCoeff| NaturalBendRadius and EA = Thickness^2 StretchModulus:
// - the thin ring (Hoppe): f_n = n (n^2 - 1) / (2 pi R^2) sqrt(EI / (mu (n^2 + 1)));
//   diametral compression under two opposed forces P:
//   delta = (pi/4 - 2/pi) P R^3 / EI;
// - the extensible ring: mode n with tangential U sin(n theta) and radial
//   W cos(n theta), strain (u' + w) / R and curvature change (u' - w'') / R^2,
//   gives w^2 as the lower root of w^4 - T w^2 + D with
//   a = EA / (mu R^2), b = EI / (mu R^4),
//   T = a (n^2 + 1) + b n^2 (n^2 + 1), D = a b n^2 (n^2 - 1)^2;
//   and, summing the Fourier modes of the two point loads,
//   delta = P R^3 / EI [(pi/4 - 2/pi)(1 + alpha) + 2 alpha / pi],
//   alpha = EI / (EA R^2);
// - the extensible ring with the model's law: the law reads the turn as
//   C / SegLen^2 from rest lengths, so it sees (1 + strain)^2 times the
//   turn, a curvature change (3 u' + 2 w - w'') / R^2. The stiffness is no
//   longer symmetric; T gains 4 b n^2 (D is the same), and
//   delta = P R^3 / EI [(pi/4 - 2/pi)(1 + 3 alpha) + 2 alpha / pi].
// The model converges to the last as the node count grows.

#include <functional>
#include <vector>

#include "model/ring.h"

namespace ringjump {

// What is measured, and how finely.
struct TValidationOptions {
  TParameters Params = kWindowParameters;  // RingLength and BendCoeff; the rest is set by each measurement
  std::vector<int> Nodes{20, 40, 80, 160};
  // Told after each node count's measurements, for a progress report.
  std::function<void(int nodes, std::size_t done, std::size_t total)> Progress;
};

// One quantity at each node count, and the three theories.
struct TValidated {
  std::vector<double> Measured;  // per node count; NaN where it could not be measured
  double ThinRing = 0;
  double Extensible = 0;
  double ModelLaw = 0;  // the extensible ring with the model's turn
  // The order of convergence from the three finest node counts (NaN
  // without three, or where the changes do not shrink).
  double Order = 0;
};

struct TValidation {
  std::vector<int> Nodes;
  std::vector<double> TimeSteps;           // s, per node count
  TValidated Frequency[3];                 // Hz, modes n = 2, 3, 4
  TValidated Compression;                  // m, delta under ForceN about the circle, without gravity's sag
  std::vector<double> SettledCompression;  // m, the same on the floor, about the shape the ring's own weight gives it
  double ForceN = 0;                       // N, the compressing force P
  TRingStiffness Stiffness;
  double StripSlenderness = 0;  // t^2 / (12 R^2), a real strip's
};

// The node counts are taken in increasing order. Throws std::invalid_argument
// for a list that is empty or names a count twice, and for a ring whose curvature is below the
// natural one (RingLength >= 2 pi NaturalBendRadius): there the law pushes
// every joint straight and has no elastic stiffness to compare.
TValidation Validate(const TValidationOptions& options);

// The theories alone.
// (The ring's RingLength, BendCoeff and StretchModulus.)
double ThinRingFrequency(const TParameters& p, int n);
double ExtensibleFrequency(const TParameters& p, int n, bool modelLaw);
double CompressionOf(const TParameters& p, double force, double coupling);  // coupling: 0, 1, 3

}  // namespace ringjump
