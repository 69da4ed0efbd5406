#pragma once
// The record of a table: what produced it, with which arguments, criteria,
// resolution and toggle states, as a JSON file beside the table.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/ring.h"

namespace ringjump {

struct TRunRecordInfo {
  std::string Program;   // "ringjump-cli" or "ringjump"
  std::string Version;   // the program's version
  std::string Revision;  // the source revision it was built from
  std::string Command;   // the command line, or the window's button
  std::vector<std::pair<std::string, double>> Arguments;  // the run's or sweep's arguments, SI units
  std::vector<double> Lengths;                            // m, the runs' lengths in order
  TResolution Resolution;
  double LoadAttachedAtStart = 0;  // kg, a load left on the top node
  bool SettleOnAtStart = false;
  bool DisForceOnAtStart = false;
  std::string Table;  // the table's file name
};

// The record as pretty-printed JSON, dated now (UTC).
std::string RunRecordJson(const TRunRecordInfo& info);

// Where the record of `table` goes: the table's name with ".json" for its
// extension ("1.csv" -> "1.json").
std::filesystem::path RecordPathFor(const std::filesystem::path& table);

// Writes the record; throws FileError (measurement.h) naming the file.
void WriteRunRecord(const std::filesystem::path& path, const TRunRecordInfo& info);

}  // namespace ringjump
