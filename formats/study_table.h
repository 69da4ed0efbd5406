#pragma once
// A study's table: the jump-analysis table (jump_table.h) with the run's
// index in the plan first, and its start toggles and status last
// (StudyLayout). A run that faulted has its parameters and status, and no
// measured values.

#include <cstddef>
#include <string>
#include <vector>

#include "formats/jump_table.h"
#include "study/runner.h"
#include "study/study.h"

namespace ringjump {

// Today's study table's columns and header line (without line end).
const std::vector<std::string>& StudyTableColumns();
std::string StudyTableHeader(const TTableLayout& layout = StudyLayout(JumpLayout()));

// The jump-analysis row of a study's run: for a run that faulted, its
// parameters alone (every measured value NaN).
TJumpRow StudyJumpRow(const TRunOutcome& outcome, TRunStatus status);

// The row of run `run` (its index in the plan, where the layout has the
// column), without line end: a study's row, or a run's of its own table.
std::string StudyTableLine(std::size_t run, const TRunOutcome& outcome, TRunStatus status,
                           const TTableLayout& layout = StudyLayout(JumpLayout()));

}  // namespace ringjump
