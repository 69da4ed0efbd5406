#pragma once
// The record of a table: what produced it, with which parameters, criteria,
// resolution and toggle states, as a JSON file beside the table. Every
// command's record is built here, from the parameters of its runs.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/ring.h"
#include "study/plan.h"
#include "study/study.h"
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
  // A convergence study's node counts and time steps (s): "nodes" and
  // "dt_s" are then these lists.
  std::vector<int> NodeList;
  std::vector<double> TimeStepList;
  // A study: its plan, its shard, and, once it has ended, its summary; the
  // record then holds these instead of the arguments, lengths, resolution
  // and toggles of one parameter set.
  std::optional<TStudyPlan> Study;
  TShard Shard;
  std::optional<TStudySummary> Summary;
  // How the command ended: "complete", "interrupted" or "failed: <why>";
  // "running" in the record written as it starts (a record left so was
  // killed). And every file the command wrote besides the record.
  std::string Status = "running";
  std::vector<std::string> Files;
  // The table's columns, in order (table_layout.h).
  std::vector<std::string> Columns;
  // How many runs were released while not at rest, once the runs are done.
  std::optional<std::size_t> NotAtRest;
  // What the command warned of as it started (a load left on before a
  // measurement); "warnings" only appears when there is one.
  std::vector<std::string> Warnings;
};

// The status of a command that ended with `exitStatus` (0, 130 or anything
// else for a failure, said by `why`).
std::string RecordStatus(int exitStatus, const std::string& why);

// The record of a study of `plan` (or of its shard), written into `table`.
TRunRecordInfo RecordOfStudy(const TRecordSource& source, const std::filesystem::path& table, const TStudyPlan& plan,
                             TShard shard);

// A record that cannot be read back, or does not describe what it should.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a record file says, read back: the kind of command that wrote it and
// what that command needs to run again.
enum class TRecordKind { Run, Sweep, Converge, Study };
struct TReadRecord {
  TRecordKind Kind = TRecordKind::Run;
  TRunRecordInfo Info;  // Version, Revision and the criteria are not read back
};

// Reads a record. Throws RecordError naming the file, the field and the
// value that is amiss: every value is checked as the command line checks a
// typed one, and every parameter the record's version names must be there.
TReadRecord ReadRunRecord(const std::filesystem::path& path);

// The same from the record's text, read already (path names it).
TReadRecord ParseRunRecord(const std::filesystem::path& path, std::string_view text);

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

// Writes the record, whole or not at all (an old record stays on a
// failure); throws FileError (result_file.h) naming the file.
void WriteRunRecord(const std::filesystem::path& path, const TRunRecordInfo& info);

}  // namespace ringjump
