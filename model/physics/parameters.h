#pragma once
// A ring's parameters: what the window's entries give, what else acts in the
// step (the strip's stretch modulus, the DisForce's target and size), and how
// an experiment presses the ring. The named sets that the window, the
// headless program, the Python module and the benchmarks start from. Every
// parameter's name, unit, range and meaning for users is in the parameter
// table (study/parameters.h), which holds every field here.

namespace ringjump {

// How an experiment presses the ring before its release.
enum class TPress {
  Load,      // LoadMass hangs on the top node
  DisForce,  // the DisForce drives the top node down
};

// When an experiment's press ends.
enum class TPressEnd {
  Time,  // once the clock has passed PressTime
  Rest,  // once the ring has come to rest (study/experiment.h), at the latest as for Time
};

struct TParameters {
  double RingLength = 0.0;  // m, circumference
  double LoadMass = 0.0;    // kg, the load that ToggleLoad attaches and a Load press hangs on
  double BendCoeff = 0.0;   // N m, coefficient of the bending force
  double Dissip = 0.0;      // Pa s, coefficient of the stretch and bending damping
  // Read by the step:
  double StretchModulus = 1718800.0;  // N/m^2, tension per unit strain and cross-section area
  double DisForceFraction = 0.3333;   // the DisForce's target: 2 Radius (1 - DisForceFraction) above the floor
  double DisForceScale = 5.0;         // N m, the DisForce is DisForceScale / RingLength newtons
  // Read by experiments only:
  TPress Press = TPress::DisForce;
  double PressTime = 1.5;  // s, the press ends at the first test past it (or at rest before, by PressEnd)
  TPressEnd PressEnd = TPressEnd::Time;

  bool operator==(const TParameters&) const = default;
};

// The window's entries as it opens.
inline constexpr TParameters kWindowParameters{
    .RingLength = 0.255, .LoadMass = 0.12, .BendCoeff = 0.00165, .Dissip = 3900};

// The measurement: rings much stiffer than the window's, pressed by the
// DisForce; its sweep runs them from this RingLength down to 0.32 m.
inline constexpr TParameters kMeasurementParameters{
    .RingLength = 1.195, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500};

// The press as a number, as the result file's and the table's `mode` column
// write it: 0 for the load, 1 for the DisForce.
constexpr double ModeNumber(TPress press) { return press == TPress::Load ? 0.0 : 1.0; }

// The press of a mode number: 0 presses with the load, any other number
// with the DisForce.
constexpr TPress PressOfMode(double mode) { return mode == 0 ? TPress::Load : TPress::DisForce; }

}  // namespace ringjump
