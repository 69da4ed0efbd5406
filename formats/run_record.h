#pragma once
// The record of a table: what produced it, with which parameters, criteria,
// resolution and toggle states, as a JSON file beside the table. Every
// command's record is built here, from the parameters of its runs.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/ring.h"
#include "study/sweep_plan.h"

namespace ringjump {

// Who writes a record, and on whose request.
struct TRecordSource {
  std::string Program;  // "ringjump-cli" or "ringjump"
  std::string Command;  // the command line as typed, or the window's button
};

struct TRunRecordInfo {
  TRecordSource Source;
  std::string Version;              // the program's version
  std::string Revision;             // the source revision it was built from
  std::string Table;                // the table's file name
  TParameters Params;               // of every run, but for its RingLength
  std::optional<TSweepPlan> Sweep;  // a sweep's length range (its Params are Params)
  unsigned Jobs = 0;                // a sweep's runs at a time
  std::vector<double> Lengths;      // m, the runs' lengths in order
  TResolution Resolution;
  double LoadAttachedAtStart = 0;  // kg, a load left on the top node
  bool SettleOnAtStart = false;
  bool DisForceOnAtStart = false;
};

// The record of runs of `params` at `lengths`, written into `table`, by this
// build of the program.
TRunRecordInfo RecordOfRuns(const TRecordSource& source, const std::filesystem::path& table, const TParameters& params,
                            std::vector<double> lengths, TResolution resolution);

// The record of a sweep of `plan` on `jobs` threads, written into `table`.
TRunRecordInfo RecordOfSweep(const TRecordSource& source, const std::filesystem::path& table, const TSweepPlan& plan,
                             unsigned jobs, TResolution resolution);

// The record as pretty-printed JSON, dated now (UTC).
std::string RunRecordJson(const TRunRecordInfo& info);

// Where the record of `table` goes: the table's name with ".json" for its
// extension ("1.csv" -> "1.json").
std::filesystem::path RecordPathFor(const std::filesystem::path& table);

// Writes the record; throws FileError (result_file.h) naming the file.
void WriteRunRecord(const std::filesystem::path& path, const TRunRecordInfo& info);

}  // namespace ringjump
