// sensitivity: which parameter the jump depends on most. Saltelli's design
// over the ranges runs as a study (resumable, shardable, on every core),
// and its table gives each range's first-order and total index.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "formats/delimited.h"
#include "formats/pending_file.h"
#include "formats/sensitivity_table.h"
#include "options.h"
#include "output.h"
#include "study.h"
#include "study/design.h"
#include "study/plan.h"
#include "study/results.h"
#include "text/number_text.h"

namespace ringjump::cli {

namespace {

namespace fs = std::filesystem;

struct TSensitivityCommandOptions {
  TStudyOptions Study;
  std::vector<std::string> Ranges, Fixed;
  std::size_t Count = 0;  // --n
  std::string Of = "apex_sim_m";
  std::string Indices;  // default: the table's name with -indices
  TSensitivityOptions Estimator;
};

// "runs.csv" -> "runs-indices.csv", beside it.
std::string IndicesBeside(const std::string& table) {
  const fs::path p(table);
  return (p.parent_path() / (p.stem().string() + "-indices.csv")).string();
}

// Each run's value of `output` from the study table, in plan order; NaN
// for a run that made no jump (any status but ok) or left the field empty.
std::vector<double> OutputOfRuns(const TDelimitedFile& d, std::size_t runs, const std::string& output) {
  const std::size_t runAt = Column(d, "run"), statusAt = Column(d, "status"), at = Column(d, output);
  std::vector<double> values(runs, std::nan(""));
  for (const TDelimitedRecord& r : d.Records) {
    const std::optional<double> run = ParseDecimal(r.Fields[runAt], ".");
    if (!run || *run < 0 || *run >= static_cast<double>(runs) || *run != std::floor(*run))
      Fail(d.File, r.Line, Quoted(r.Fields[runAt]) + " is not a run of the design");
    if (r.Fields[statusAt] != "ok" || r.Fields[at].empty()) continue;
    const std::optional<double> v = ParseDecimal(r.Fields[at], ".");
    if (!v) Fail(d.File, r.Line, Quoted(r.Fields[at]) + " in column " + output + " is not a number");
    values[static_cast<std::size_t>(*run)] = *v;
  }
  return values;
}

int Sensitivity(TSensitivityCommandOptions& c, const TProgram& program) {
  TStudyOptions& o = c.Study;
  TSensitivityRecord record;
  try {
    for (const std::string& assignment : c.Fixed) FixParameter(o.Plan, assignment, program.Sep);
    record.Design.Kind = TDesignKind::Saltelli;
    record.Design.Count = c.Count;
    for (const std::string& range : c.Ranges) record.Design.Ranges.push_back(ParseRange(range, program.Sep));
    AddDesign(o.Plan, record.Design);
    CheckPlan(o.Plan);
  } catch (const PlanError& e) {
    return UsageError(stderr, e.what());
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = c.Of.find(',', from);
    const std::string name = c.Of.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    const std::optional<TResult> r = ResultNamed(name);
    if (!r || InfoOf(*r).Flag) {
      std::string columns;
      for (const TResultInfo& info : Results())
        if (!info.Flag) columns += (columns.empty() ? "" : ", ") + std::string(info.Column);
      return UsageError(stderr, "sensitivity: --of " + Quoted(name) + " is not a result column (" + columns + ")");
    }
    for (TResult before : record.Outputs)
      if (before == *r) return UsageError(stderr, "sensitivity: --of names " + name + " twice");
    record.Outputs.push_back(*r);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (!(c.Estimator.MaxLeftOut >= 0 && c.Estimator.MaxLeftOut <= 1))
    return UsageError(stderr, "sensitivity: --max-left-out is a share from 0 to 1");
  if (c.Estimator.Seed > MaxSeed)
    return UsageError(stderr, "sensitivity: --seed is a whole number from 0 to " + std::to_string(MaxSeed));
  if (c.Indices.empty()) c.Indices = IndicesBeside(o.Table);
  const std::string indicesRecord = RecordOf(c.Indices);
  if (const auto twice = OneFileTwice({{"--table", o.Table},
                                       {"the record of --table", RecordOf(o.Table)},
                                       {"--indices", c.Indices},
                                       {"the record of --indices", indicesRecord}}))
    return UsageError(stderr, *twice);
  o.Command = program.CommandLine;
  const bool shard = o.Shard.Count > 1;
  std::optional<TPendingFile> indicesFile, recordFile;
  if (!shard) {
    try {
      // Both can be written, before the runs.
      indicesFile.emplace(c.Indices);
      recordFile.emplace(indicesRecord);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ringjump-cli: %s\n", e.what());
      return 1;
    }
  }

  const std::atomic<bool>& stop = program.CatchStop();
  if (const int status = RunStudy(o, stop, stderr); status != 0) return status;
  if (shard) {
    if (!o.Quiet)
      std::fprintf(stderr,
                   "ringjump-cli: sensitivity: shard %zu of %zu done; merge the shards' tables, then run this "
                   "command on the merged table with --resume (and no --shard) for the indices\n",
                   o.Shard.Index, o.Shard.Count);
    return 0;
  }
  try {
    const TDelimitedFile table = ReadDelimited(o.Table, ',');
    for (TResult output : record.Outputs)
      record.Sensitivities.push_back(SaltelliIndices(OutputOfRuns(table, o.Plan.Runs(), InfoOf(output).Column),
                                                     record.Design.Ranges.size(), c.Estimator));
  } catch (const InputError& e) {
    std::fprintf(stderr, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  record.Source = {"ringjump-cli", program.CommandLine};
  record.Table = fs::path(c.Indices).filename().string();
  record.RunsTable = fs::path(o.Table).filename().string();
  record.Options = c.Estimator;
  try {
    indicesFile->Write(SensitivityTableText(record));
    recordFile->Write(SensitivityRecordJson(record));
    indicesFile->Commit();
    recordFile->Commit();
    WriteOut(stdout, SensitivityReport(record, program.Sep));
    FlushOut(stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

TCommand AddSensitivityCommand(CLI::App& app, const TProgram& program) {
  const auto c = std::make_shared<TSensitivityCommandOptions>();
  TStudyOptions& o = c->Study;
  o.Jobs = program.Cpus;
  CLI::App* cmd = app.add_subcommand(
      "sensitivity",
      "Which parameter a result depends on most: Saltelli's design over the ranges, run as a study, and each "
      "range's first-order and total index with 95 % intervals");
  cmd->add_option("--range", c->Ranges,
                  "NAME=LO:HI or NAME=LO:HI:log, a real parameter's range (in the unit of NAME's option of run); "
                  "once per parameter")
      ->type_name("NAME=LO:HI[:log]")
      ->required();
  AddWhole<std::size_t>(cmd, "--n", c->Count, 1,
                        "base samples N of the design, which runs N (k + 2) rings for k ranges (a power of two "
                        "suits Sobol' sequence)")
      ->type_name("N")
      ->required();
  cmd->add_option("--of", c->Of, "the result columns analysed, comma-separated (default apex_sim_m)")
      ->type_name("COLUMN[,COLUMN]");
  cmd->add_option("--set", c->Fixed,
                  "NAME=VALUE, a parameter every run has, in the unit of NAME's option of run (default: the "
                  "measurement's)")
      ->type_name("NAME=VALUE");
  cmd->add_option("--table", o.Table, "the study table of the design's runs (CSV); its record goes beside it as .json")
      ->type_name("RUNS.csv")
      ->required()
      ->check(NonEmptyPath());
  cmd->add_option("--indices", c->Indices,
                  "the indices table (CSV) and its record beside it as .json (default: the runs table's name with "
                  "-indices)")
      ->type_name("OUT.csv")
      ->check(NonEmptyPath());
  AddWhole<std::size_t>(cmd, "--bootstrap", c->Estimator.Bootstrap, 0,
                        "resamples of the base samples for the 95 % intervals (default 1000; 0: no intervals)")
      ->type_name("B");
  AddWhole<std::uint64_t>(cmd, "--seed", c->Estimator.Seed, 0, "the bootstrap's seed (default 1)")->type_name("S");
  AddDecimal(cmd, "--max-left-out", c->Estimator.MaxLeftOut, program.Sep,
             WithDefault("the share of base samples whose runs made no jump (a fault, a fold, no take-off) beyond "
                         "which the indices are marked unreliable",
                         c->Estimator.MaxLeftOut, program.Sep))
      ->type_name("SHARE");
  AddJobs(cmd, o.Jobs);
  cmd->add_flag("--quiet", o.Quiet, "no progress on stderr");
  cmd->add_flag("--resume", o.Resume,
                "go on with the runs the table is missing (the record beside it must hold the same design)");
  AddShard(cmd, o.Shard, "run only the runs whose index is K-1 modulo N; the indices come from the merged table");
  return {cmd, [c, &program] { return Sensitivity(*c, program); }};
}

}  // namespace ringjump::cli
