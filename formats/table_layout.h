#pragma once
// The columns of the tables of runs, made from the parameter and result
// tables: the jump-analysis table (a run's parameters and what it measured)
// and a study's table (that with the run's index, its start toggles and its
// status). A table's record names its columns, so that a table written with
// fewer columns (before a parameter existed) is read, resumed and rerun with
// the columns it has.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/parameters.h"
#include "study/results.h"

namespace ringjump {

struct TColumn {
  enum class TKind : std::uint8_t { Param, Result, Run, Status };
  TKind Kind = TKind::Param;
  TParam Param = TParam::Length;      // of a Param column
  TResult Result = TResult::ApexSim;  // of a Result column

  const char* Name() const;
  bool operator==(const TColumn&) const = default;
};

using TTableLayout = std::vector<TColumn>;

// Today's jump-analysis table: the columns it had before any parameter was
// added to the first nine, then every other parameter (but the start toggles)
// and result in their tables' order.
const TTableLayout& JumpLayout();

// The jump-analysis table of tables written before their records named
// their columns.
const TTableLayout& LegacyJumpLayout();

// A study's table of a jump-analysis layout: "run", its columns, the start
// toggles, "status".
TTableLayout StudyLayout(const TTableLayout& jump);

// A run's table of a jump-analysis layout: its columns and "status".
TTableLayout RunLayout(const TTableLayout& jump);

// The jump-analysis part of a study's layout.
TTableLayout JumpPart(const TTableLayout& study);

// The names in order, and a header line of them (CSV, without line end).
std::vector<std::string> ColumnNames(const TTableLayout& layout);
std::string HeaderLine(const TTableLayout& layout);

// The layout of these names; empty when one of them is no column.
std::optional<TTableLayout> LayoutNamed(const std::vector<std::string>& names);

// Whether the layout has the column of p (of r).
bool HasColumn(const TTableLayout& layout, TParam p);
bool HasColumn(const TTableLayout& layout, TResult r);

}  // namespace ringjump
