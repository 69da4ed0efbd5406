#pragma once
// A ring's parameters, one vocabulary for the whole tool: the four values of
// the window's entries and how an experiment presses the ring; and the two
// named sets that the window, the headless program, the Python module and the
// benchmarks start from.

namespace ringjump {

// How an experiment presses the ring before its release.
enum class TPress {
  Load,      // LoadMass hangs on the top node
  DisForce,  // the DisForce drives the top node down
};

struct TParameters {
  double RingLength = 0.0;          // m, circumference
  double LoadMass = 0.0;            // kg, the load that ToggleLoad attaches and a Load press hangs on
  double BendCoeff = 0.0;           // N m, coefficient of the bending force
  double Dissip = 0.0;              // Pa s, coefficient of the stretch and bending damping
  TPress Press = TPress::DisForce;  // read by experiments only, never by the step

  bool operator==(const TParameters&) const = default;
};

// The window's entries as it opens.
inline constexpr TParameters kWindowParameters{0.255, 0.12, 0.00165, 3900, TPress::DisForce};

// The measurement: rings much stiffer than the window's, pressed by the
// DisForce; its sweep runs them from this RingLength down to 0.32 m.
inline constexpr TParameters kMeasurementParameters{1.195, 500, 0.14, 500, TPress::DisForce};

// The press as a number, as the result file's and the table's `mode` column
// write it: 0 for the load, 1 for the DisForce.
constexpr double ModeNumber(TPress press) { return press == TPress::Load ? 0.0 : 1.0; }

// The press of a mode number: 0 presses with the load, any other number
// with the DisForce.
constexpr TPress PressOfMode(double mode) { return mode == 0 ? TPress::Load : TPress::DisForce; }

}  // namespace ringjump
