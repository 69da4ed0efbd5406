#pragma once
// The study command: every run of a plan (or of one shard of it) into a
// table, row by row in plan order, resumable; and the merge of shards'
// tables into the study's.

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/table_layout.h"
#include "study/plan.h"
#include "study/study.h"

namespace ringjump::cli {

struct TStudyOptions {
  TStudyPlan Plan;
  std::string Table;  // the study's table (CSV), its record beside it
  unsigned Jobs = 1;
  bool Quiet = false;
  bool Resume = false;  // go on with the runs missing from an existing table
  TShard Shard;
  std::string Command;  // the command line as typed, for the record
  // The table's columns; a resumed table keeps those its record names.
  TTableLayout Layout = StudyLayout(JumpLayout());
};

// Runs the plan's runs (the shard's) into the table, a row for each in plan
// order; a run that faults is its row. Returns 0 when every run has its row,
// 1 on a file error or when no thread can be started, 2 when --resume finds
// a table or record of another plan, 130 when `stop` was raised (every row
// finished by then is in the table, and the record says it was interrupted).
int RunStudy(const TStudyOptions& options, const std::atomic<bool>& stop, std::FILE* err);

struct TMergeOptions {
  std::string Output;               // the study's table
  std::vector<std::string> Shards;  // the shards' tables, their records beside them
  std::string Command;
};

// Joins shards' tables into the study's table in plan order, with a record
// of the whole plan. Returns 0, 2 when the shards are not all the complete
// shards of one plan, 1 on a file error.
int RunMerge(const TMergeOptions& options, std::FILE* err);

}  // namespace ringjump::cli
