#include "study.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>

#include "formats/pending_file.h"
#include "formats/result_file.h"
#include "formats/run_record.h"
#include "formats/study_input.h"
#include "formats/study_table.h"
#include "study/runner.h"

namespace ringjump::cli {

namespace {

using Clock = std::chrono::steady_clock;

// A problem with what the command was given (exit status 2).
class TGivenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Seconds(double s) { return std::to_string(std::lround(s)) + " s"; }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// What a resumed study takes over from the table and record it finds.
struct TResumed {
  std::uint64_t Keep = 0;              // bytes of the table to keep: its header and whole rows
  std::size_t Rows = 0;                // rows in them
  TStudySummary Summary;               // their statuses, and the wall time spent on them
  std::optional<TTableLayout> Layout;  // the table's columns, as its record names them
};

// The table's whole lines (a row cut short by a kill is dropped), checked
// against the plan: its record must hold the same plan and shard, and its
// rows must be the shard's first runs in order.
TResumed Resume(const TStudyOptions& o, const std::vector<std::size_t>& runs) {
  TResumed r;
  const std::filesystem::path table = o.Table, record = RecordPathFor(o.Table);
  if (!std::filesystem::exists(table)) return r;  // nothing done yet: the whole plan
  const TReadRecord read = ReadRunRecord(record);
  if (read.Kind != TRecordKind::Study || !read.Info.Study)
    throw TGivenError("--resume: " + record.string() + " is not the record of a study");
  if (!(*read.Info.Study == o.Plan) || !(read.Info.Shard == o.Shard))
    throw TGivenError("--resume: " + table.string() + " holds a study of another plan (" + record.string() +
                      "); give the plan it was started with, or another --table");
  const std::string text = ReadFileText(table);
  const std::size_t end = text.rfind("\r\n");
  if (end == std::string::npos) return r;  // not even a whole header: start again
  r.Keep = end + 2;
  r.Layout = LayoutNamed(read.Info.Columns);
  const std::vector<TStudyRow> rows = ParseStudyRows(table, text.substr(0, r.Keep), *r.Layout, o.Plan);
  if (rows.size() > runs.size()) throw TGivenError("--resume: " + table.string() + " has more rows than the plan runs");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Run != runs[i])
      throw TGivenError("--resume: " + table.string() + ": row " + std::to_string(i + 1) + " is run " +
                        std::to_string(rows[i].Run) + ", where the plan has run " + std::to_string(runs[i]));
    ++r.Summary.Counts[static_cast<std::size_t>(rows[i].Status)];
    if (rows[i].NotAtRest) ++r.Summary.NotAtRest;
  }
  r.Rows = rows.size();
  if (read.Info.Summary) r.Summary.WallTime = read.Info.Summary->WallTime;
  return r;
}

// The record of the study `o` runs into a table of these columns.
TRunRecordInfo StudyRecord(const TRecordSource& source, const TStudyOptions& o, const TTableLayout& layout) {
  TRunRecordInfo record = RecordOfStudy(source, o.Table, o.Plan, o.Shard);
  record.Files = {o.Table};
  record.Columns = ColumnNames(layout);
  return record;
}

}  // namespace

int RunStudy(const TStudyOptions& o, const std::atomic<bool>& stop, std::FILE* err) {
  const auto start = Clock::now();
  const std::vector<std::size_t> runs = ShardRuns(o.Plan.Runs(), o.Shard);
  const TRecordSource source{"ringjump-cli", o.Command};
  TResumed resumed;
  std::optional<TMeasureFile> table;
  TTableLayout layout = o.Layout;
  try {
    if (o.Resume) resumed = Resume(o, runs);
    if (resumed.Layout) layout = *resumed.Layout;
    TPendingFile(RecordPathFor(o.Table)).Discard();  // can be written, before the table is touched
    table.emplace(o.Table, resumed.Keep);
    if (resumed.Keep == 0) table->WriteLine(StudyTableHeader(layout));
    // The plan goes into the record at once, so that an interrupted study
    // can be resumed and a killed one too.
    WriteRunRecord(RecordPathFor(o.Table), StudyRecord(source, o, layout));
  } catch (const TGivenError& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 2;
  } catch (const RecordError& e) {
    std::fprintf(err, "ringjump-cli: --resume: %s\n", e.what());
    return 2;
  } catch (const InputError& e) {
    std::fprintf(err, "ringjump-cli: --resume: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }

  TStudySummary summary = resumed.Summary;
  summary.Runs = runs.size();
  const auto finish = [&](int status, const std::string& why) {
    summary.Completed = status == 0;
    summary.WallTime = resumed.Summary.WallTime + Since(start);
    TRunRecordInfo record = StudyRecord(source, o, layout);
    record.Summary = summary;
    record.NotAtRest = summary.NotAtRest;
    record.Status = RecordStatus(status, why);
    if (status != 1) table->Close();
    WriteRunRecord(RecordPathFor(o.Table), record);
  };

  std::vector<TRunJob> jobs;
  jobs.reserve(runs.size() - resumed.Rows);
  for (std::size_t i = resumed.Rows; i < runs.size(); ++i) jobs.push_back(o.Plan.Run(runs[i]));
  TSweepRunner runner(jobs, TMeasureOptions{});
  if (!jobs.empty()) {
    const std::string refused = runner.Start(o.Jobs);
    if (runner.Workers() == 0) {
      std::fprintf(err, "ringjump-cli: cannot start a thread for the runs: %s\n", refused.c_str());
      return 1;
    }
  }

  int status = 0;
  std::size_t written = 0;
  try {
    while (written < jobs.size()) {
      // Wake now and then to notice an interrupt even while every run is busy.
      if (stop) runner.Abandon();
      const std::optional<TRunOutcome> run = runner.Next(std::chrono::milliseconds(100));
      if (!run) continue;
      const std::size_t index = runs[resumed.Rows + written];
      const std::optional<TRunStatus> runStatus = StatusOf(*run);
      if (!runStatus) {
        if (run->Fault.empty()) {
          status = 130;  // abandoned by an interrupt
          break;
        }
        // The plan was checked: a run that cannot even start is a fault of the tool.
        throw std::runtime_error("run " + std::to_string(index) + ": " + run->Fault);
      }
      table->WriteLine(StudyTableLine(index, *run, *runStatus, layout));
      if (run->Metrics.AtRest == 0 && !IsFault(*runStatus)) ++summary.NotAtRest;
      ++summary.Counts[static_cast<std::size_t>(*runStatus)];
      ++written;
      if (!o.Quiet) {
        const double elapsed = Since(start);
        const double left = elapsed / static_cast<double>(written) * static_cast<double>(jobs.size() - written);
        std::fprintf(err, "ringjump-cli: %zu/%zu runs done (run %zu: %s), %s elapsed, about %s left\n",
                     resumed.Rows + written, runs.size(), index, StatusName(*runStatus), Seconds(elapsed).c_str(),
                     Seconds(left).c_str());
      }
    }
    runner.Abandon();
    finish(status, "");
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    try {
      finish(1, e.what());
    } catch (const std::exception&) {
      // The first error is the one to report.
    }
    return 1;
  }
  if (status == 130)
    std::fprintf(err, "ringjump-cli: interrupted after %zu of %zu runs; --resume goes on\n", resumed.Rows + written,
                 runs.size());
  return status;
}

int RunMerge(const TMergeOptions& o, std::FILE* err) {
  try {
    std::optional<TStudyPlan> plan;
    std::vector<std::string> columns;
    std::size_t count = 0;
    std::vector<std::vector<TStudyRow>> shards;
    std::vector<bool> given;
    TStudySummary summary;
    for (const std::string& path : o.Shards) {
      const std::filesystem::path record = RecordPathFor(path);
      const TReadRecord read = ReadRunRecord(record);
      if (read.Kind != TRecordKind::Study || !read.Info.Study)
        throw TGivenError(record.string() + " is not the record of a study");
      const TShard shard = read.Info.Shard;
      if (!plan) {
        plan = read.Info.Study;
        columns = read.Info.Columns;
        count = shard.Count;
        shards.resize(count);
        given.resize(count);
      } else if (!(*read.Info.Study == *plan) || shard.Count != count) {
        throw TGivenError(path + " is a shard of another plan than " + o.Shards.front());
      } else if (read.Info.Columns != columns) {
        throw TGivenError(path + " has other columns than " + o.Shards.front() + " (a shard of another version)");
      }
      if (given[shard.Index - 1])
        throw TGivenError(path + ": shard " + std::to_string(shard.Index) + "/" + std::to_string(count) +
                          " is given twice");
      const std::vector<std::size_t> runs = ShardRuns(plan->Runs(), shard);
      std::vector<TStudyRow> rows = ReadStudyRows(path, *LayoutNamed(columns), *plan);
      const bool complete = read.Info.Summary && read.Info.Summary->Completed && rows.size() == runs.size();
      if (!complete)
        throw TGivenError(path + ": shard " + std::to_string(shard.Index) + "/" + std::to_string(count) +
                          " is not complete (" + std::to_string(rows.size()) + " of " + std::to_string(runs.size()) +
                          " runs); resume it first");
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Run != runs[i])
          throw TGivenError(path + ": row " + std::to_string(i + 1) + " is not run " + std::to_string(runs[i]));
        ++summary.Counts[static_cast<std::size_t>(rows[i].Status)];
      }
      summary.WallTime += read.Info.Summary->WallTime;
      summary.NotAtRest += read.Info.Summary->NotAtRest;
      shards[shard.Index - 1] = std::move(rows);
      given[shard.Index - 1] = true;
    }
    if (!plan) throw TGivenError("no shards to merge");
    for (std::size_t k = 0; k < count; ++k)
      if (!given[k]) throw TGivenError("shard " + std::to_string(k + 1) + "/" + std::to_string(count) + " is missing");

    // Both files appear whole, or the old ones stay.
    TPendingFile table(o.Output);
    TPendingFile recordFile(RecordPathFor(o.Output));
    table.Write(StudyTableHeader(*LayoutNamed(columns)) + "\r\n");
    for (std::size_t run = 0; run < plan->Runs(); ++run) table.Write(shards[run % count][run / count].Line + "\r\n");
    TRunRecordInfo record = RecordOfStudy({"ringjump-cli", o.Command}, o.Output, *plan, TShard{});
    summary.Runs = plan->Runs();
    summary.Completed = true;
    record.Summary = summary;
    record.NotAtRest = summary.NotAtRest;
    record.Status = "complete";
    record.Files = {o.Output};
    record.Columns = columns;
    recordFile.Write(RunRecordJson(record));
    table.Commit();
    recordFile.Commit();
  } catch (const TGivenError& e) {
    std::fprintf(err, "ringjump-cli: merge: %s\n", e.what());
    return 2;
  } catch (const RecordError& e) {
    std::fprintf(err, "ringjump-cli: merge: %s\n", e.what());
    return 2;
  } catch (const InputError& e) {
    std::fprintf(err, "ringjump-cli: merge: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace ringjump::cli
