#pragma once
// The result table: every quantity a run measures, with the column name
// (unit included) that the tables, the records and Python use, its unit,
// title and meaning, and its field of TJumpMetrics. Every list of results in
// the tool is made from this table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "experiment.h"

namespace ringjump {

enum class TResult : std::uint8_t {
  LoadAttached,
  PressedHeight,
  MinHeight,
  LiftoffTime,
  LiftoffVel,
  ApexEstimate,
  ApexSim,
  ApexTime,
  KeComLiftoff,
  KeTotalLiftoff,
  StoredEnergy,
  Efficiency,
  PressDuration,
  PressKinetic,
  AtRest,
};
inline constexpr std::size_t kResults = 15;

constexpr std::size_t IndexOf(TResult r) { return static_cast<std::size_t>(r); }

struct TResultInfo {
  TResult Id;
  const char* Column;   // "apex_sim_m": the tables' column and Python's field
  const char* Unit;     // "m", "m/s", "J", ...; empty for a pure number
  const char* Title;    // "simulated apex": for axis titles and column headers
  const char* Meaning;  // one line for the help and the docs
  double TJumpMetrics::*Field;
  bool Flag = false;  // 1 or 0, not a measure
};

// Every row, in TResult's order.
std::span<const TResultInfo> Results();
const TResultInfo& InfoOf(TResult r);
std::optional<TResult> ResultNamed(std::string_view column);

// Metrics with every result NaN but those named in `keep`: what a run that
// made no jump (or faulted) may still say.
TJumpMetrics NoResults(const TJumpMetrics& metrics, std::span<const TResult> keep = {});

}  // namespace ringjump
