#include "study_table.h"

namespace ringjump {

const std::vector<std::string>& StudyTableColumns() {
  static const std::vector<std::string> columns = ColumnNames(StudyLayout(JumpLayout()));
  return columns;
}

std::string StudyTableHeader(const TTableLayout& layout) { return HeaderLine(layout); }

TJumpRow StudyJumpRow(const TRunOutcome& outcome, TRunStatus status) {
  TJumpRow row = JumpRowOf(outcome);
  row.Metrics = ReportedMetrics(outcome, status);
  return row;
}

std::string StudyTableLine(std::size_t run, const TRunOutcome& outcome, TRunStatus status, const TTableLayout& layout) {
  const TJumpRow row = StudyJumpRow(outcome, status);
  std::string line;
  for (const TColumn& c : layout) {
    if (!line.empty()) line += ',';
    if (c.Kind == TColumn::TKind::Run)
      line += std::to_string(run);
    else if (c.Kind == TColumn::TKind::Status)
      line += StatusName(status);
    else
      line += CellText(c, row);
  }
  return line;
}

}  // namespace ringjump
