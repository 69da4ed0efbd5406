#pragma once
// The files the plot command draws, read back: the jump-analysis table (CSV,
// point decimal, an empty field for a missing value) and the time series of
// `trace` and `run --trace` (tab-separated, the user's decimal separator).
// Columns are found by their names in the header line.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "delimited.h"
#include "plot_data.h"

namespace ringjump {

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
