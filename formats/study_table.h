#pragma once
// A study's table: the jump-analysis table (jump_table.h) with the run's
// index in the plan first, and its start toggles and status last. A run that
// faulted has its parameters and status, and no measured values.

#include <cstddef>
#include <string>
#include <vector>

#include "formats/jump_table.h"
#include "study/runner.h"
#include "study/study.h"

namespace ringjump {

// "run", the jump-analysis table's columns, "load", "disforce", "status".
const std::vector<std::string>& StudyTableColumns();

// The header line, without line end.
std::string StudyTableHeader();

// The jump-analysis row of a study's run: for a run that faulted, its
// parameters alone (every measured value NaN).
TJumpRow StudyJumpRow(const TRunOutcome& outcome, TRunStatus status);

// Whether a status is an arithmetic fault's.
bool IsFault(TRunStatus status);

// The row of run `run` (its index in the plan), with the toggles it started
// with (load and disforce, 0 or 1), without line end.
std::string StudyTableLine(std::size_t run, bool loadOn, bool disForceOn, const TRunOutcome& outcome,
                           TRunStatus status);

}  // namespace ringjump
