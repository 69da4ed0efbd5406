#include "rerun.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "converge.h"
#include "fit.h"
#include "formats/run_record.h"
#include "output.h"
#include "study.h"
#include "sweep.h"

namespace ringjump::cli {

namespace {

// The file's bytes; empty with `ok` false when it cannot be read.
std::string Bytes(const std::filesystem::path& file, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ok = static_cast<bool>(in) || in.eof();
  return text.str();
}

// The new table: as asked for, or the recorded one's name with -rerun,
// beside the record.
std::filesystem::path NewTable(const TRerunOptions& o, const std::filesystem::path& recorded) {
  if (!o.Table.empty()) return o.Table;
  return std::filesystem::path(o.Record).parent_path() /
         (recorded.stem().string() + "-rerun" + recorded.extension().string());
}

// The lines of text (CR LF or LF ends).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Compares the new table with the recorded one; says on out what it found.
int Check(const std::filesystem::path& recorded, const std::filesystem::path& made, std::FILE* out, std::FILE* err) {
  bool readRecorded = false, readMade = false;
  const std::string a = Bytes(recorded, readRecorded), b = Bytes(made, readMade);
  if (!readRecorded || !std::filesystem::exists(recorded)) {
    std::fprintf(err, "ringjump-cli: rerun --check: cannot read the recorded table '%s'\n", recorded.string().c_str());
    return 1;
  }
  if (!readMade) {
    std::fprintf(err, "ringjump-cli: rerun --check: cannot read '%s'\n", made.string().c_str());
    return 1;
  }
  const std::vector<std::string> old = Lines(a), now = Lines(b);
  if (a == b) {
    WriteOut(out, made.string() + " is " + recorded.string() + ", byte for byte (" + std::to_string(now.size()) +
                      " lines)\n");
    FlushOut(out);
    return 0;
  }
  std::size_t line = 0;
  while (line < old.size() && line < now.size() && old[line] == now[line]) ++line;
  std::string report =
      made.string() + " differs from " + recorded.string() + " from line " + std::to_string(line + 1) + " on:\n";
  report += "  recorded: " + (line < old.size() ? old[line] : std::string("(the end)")) + "\n";
  report += "  now:      " + (line < now.size() ? now[line] : std::string("(the end)")) + "\n";
  WriteOut(out, report);
  FlushOut(out);
  return 1;
}

// A fit's record: the fit again, of the measured file it names.
int RerunFitRecord(const TRerunOptions& o, const std::string& text, const std::string& sep,
                   const std::atomic<bool>& stop, std::FILE* out, std::FILE* err) {
  TFitRecord record;
  try {
    record = ParseFitRecord(o.Record, text);
  } catch (const RecordError& e) {
    std::fprintf(err, "ringjump-cli: rerun: %s\n", e.what());
    return 2;
  }
  const std::filesystem::path recorded = std::filesystem::path(o.Record).parent_path() / record.Table;
  const std::filesystem::path table = NewTable(o, record.Table);
  if (const auto twice = OneFileTwice({{"the new table", table.string()},
                                       {"its record", RecordOf(table.string())},
                                       {"the recorded table", recorded.string(), true},
                                       {"the record", o.Record, true}}))
    return UsageError(err, "rerun: " + *twice);
  const int status =
      RerunFit(record, o.Record, table.string(), o.Jobs, o.Quiet, o.Command, sep, stop, o.Check ? nullptr : out, err);
  if (status != 0 || !o.Check) return status;
  return Check(recorded, table, out, err);
}

}  // namespace

int RunRerun(const TRerunOptions& o, const std::string& sep, const std::atomic<bool>& stop, std::FILE* out,
             std::FILE* err) {
  bool read = false;
  const std::string text = Bytes(o.Record, read);
  if (read && IsFitRecord(text)) return RerunFitRecord(o, text, sep, stop, out, err);
  TReadRecord record;
  try {
    // Read once; a record that did not read says why through ReadRunRecord.
    record = read ? ParseRunRecord(o.Record, text) : ReadRunRecord(o.Record);
  } catch (const RecordError& e) {
    std::fprintf(err, "ringjump-cli: rerun: %s\n", e.what());
    return 2;
  }
  const TRunRecordInfo& info = record.Info;
  const std::filesystem::path recorded = std::filesystem::path(o.Record).parent_path() / info.Table;
  const std::filesystem::path table = NewTable(o, info.Table);
  if (table == recorded) {
    std::fprintf(err, "ringjump-cli: rerun: the new table must not be the recorded one, '%s'\n",
                 recorded.string().c_str());
    return 2;
  }
  if (const auto twice = OneFileTwice({{"the new table", table.string()},
                                       {"its record", RecordOf(table.string())},
                                       {"the recorded table", recorded.string(), true},
                                       {"the record", o.Record, true}}))
    return UsageError(err, "rerun: " + *twice);

  int status = 0;
  switch (record.Kind) {
    case TRecordKind::Study: {
      // As the command line would refuse it (the resolutions the guard keeps out).
      try {
        CheckPlan(*info.Study);
      } catch (const PlanError& e) {
        std::fprintf(err, "ringjump-cli: rerun: %s: %s\n", o.Record.c_str(), e.what());
        return 2;
      }
      TStudyOptions study;
      study.Plan = *info.Study;
      study.Table = table.string();
      study.Jobs = o.Jobs;
      study.Quiet = o.Quiet;
      study.Shard = info.Shard;
      study.Command = o.Command;
      study.Layout = *LayoutNamed(info.Columns);
      status = RunStudy(study, stop, err);
      break;
    }
    case TRecordKind::Sweep: {
      TSweepOptions sweep;
      sweep.Plan = *info.Sweep;
      // The result file beside the new table, as the sweep writes 1.txt.
      sweep.Output = table;
      sweep.Output.replace_extension(".txt");
      sweep.Table = table.string();
      sweep.Resolution = info.Resolution;
      sweep.Jobs = o.Jobs;
      sweep.Quiet = o.Quiet;
      sweep.Command = o.Command;
      sweep.AttachedLoad = info.LoadAttachedAtStart;
      sweep.DisForceOn = info.DisForceOnAtStart;
      sweep.Layout = *LayoutNamed(info.Columns);
      status = RunSweep(sweep, sep, stop, err);
      break;
    }
    case TRecordKind::Run: {
      if (info.Lengths.size() != 1) {
        std::fprintf(err, "ringjump-cli: rerun: %s: a run's record holds one length\n", o.Record.c_str());
        return 2;
      }
      TRunOptions run;
      run.Params = info.Params;
      run.Params.RingLength = info.Lengths.front();
      run.Resolution = info.Resolution;
      run.Table = table.string();
      run.Command = o.Command;
      run.PrintRow = false;
      run.Quiet = o.Quiet;
      run.Layout = *LayoutNamed(info.Columns);
      status = RunSingle(run, sep, out, err);
      break;
    }
    case TRecordKind::Converge: {
      if (info.Lengths.size() != 1) {
        std::fprintf(err, "ringjump-cli: rerun: %s: a convergence study's record holds one length\n", o.Record.c_str());
        return 2;
      }
      TConvergeOptions converge;
      converge.Params = info.Params;
      converge.Params.RingLength = info.Lengths.front();
      converge.Nodes = info.NodeList;
      converge.TimeSteps = info.TimeStepList;
      converge.Law = info.Resolution;  // its bending law
      converge.Jobs = o.Jobs;
      converge.Table = table.string();
      converge.Command = o.Command;
      converge.Report = false;
      converge.Quiet = o.Quiet;
      // A faulting combination is part of what was recorded: its row
      // carries the fault there too.
      converge.FaultIsFailure = false;
      std::vector<std::string> columns = info.Columns;
      if (!columns.empty() && columns.back() == "status") columns.pop_back();
      converge.Layout = *LayoutNamed(columns);
      status = RunConverge(converge, sep, stop, out, err);
      break;
    }
  }
  if (status != 0 || !o.Check) return status;
  return Check(recorded, table, out, err);
}

}  // namespace ringjump::cli
