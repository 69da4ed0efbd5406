#pragma once
// The files the plot command draws, read back: the jump-analysis table (CSV,
// point decimal, an empty field for a missing value) and the time series of
// `trace` and `run --trace` (tab-separated, the user's decimal separator).
// Columns are found by their names in the header line.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "plot_data.h"

namespace ringjump {

// A file that cannot be read or does not hold what it should. The text
// names the file and, where there is one, the line: "FILE:LINE: what".
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TInputKind { Table, TimeSeries };

// What a file holds, told by its first line: tab-separated is a time series,
// anything else a table. Throws InputError when it is unreadable or empty.
TInputKind InputKindOf(const std::filesystem::path& file);

// The length, apex estimate, simulated apex and take-off speed of every row.
std::vector<TSweepPoint> ReadSweepTable(const std::filesystem::path& file);

// Time, height, vel and est of every row (timed from the release when the
// file has `since_release`), the phases when it has `phase`, and the
// energies when asked for (then they must be there).
TTimeSeries ReadTimeSeries(const std::filesystem::path& file, const std::string& decimalSeparator, bool energies);

}  // namespace ringjump
