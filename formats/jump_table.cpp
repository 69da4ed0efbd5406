#include "jump_table.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "study/study.h"

namespace ringjump {

TJumpRow JumpRowOf(const TRunOutcome& run) {
  TJumpRow row;
  static_cast<TRunJob&>(row) = run.Job;
  row.Params = ThroughEntries(run.Job.Params);
  row.Metrics = JumpMetricsOf(run);
  return row;
}

const char* NoJumpReason(const TJumpMetrics& metrics) {
  if (metrics.Folded) return "the ring folded over (it crossed itself or its top node went through it)";
  if (metrics.Unstable) return "the ring stored or gained more energy than was put in (the step did not hold)";
  return nullptr;
}

double CellNumber(const TColumn& column, const TJumpRow& row) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  switch (column.Kind) {
    case TColumn::TKind::Param: {
      const TRunValues values = ValuesOf(row);
      return Applies(column.Param, values) ? values[IndexOf(column.Param)] : kNone;
    }
    case TColumn::TKind::Result: return row.Metrics.*InfoOf(column.Result).Field;
    case TColumn::TKind::Run:
    case TColumn::TKind::Status: break;
  }
  return kNone;
}

std::string CellText(const TColumn& column, const TJumpRow& row) {
  const double v = CellNumber(column, row);
  if (column.Kind == TColumn::TKind::Param && !std::isnan(v)) {
    const TParamInfo& info = InfoOf(column.Param);
    if (info.Type == TParamType::Choice && !info.Numbers) return ValueText(column.Param, v);
  }
  return RoundTripText(v);
}

std::vector<std::string> JumpTableColumns(const TTableLayout& layout) { return ColumnNames(layout); }

std::string JumpTableHeader(const TTableLayout& layout) { return HeaderLine(layout); }

std::string RoundTripText(double v) {
  if (std::isnan(v)) return {};
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string JumpTableLine(const TJumpRow& row, const TTableLayout& layout) {
  std::string line;
  for (const TColumn& c : layout) line += CellText(c, row) + ',';
  line.pop_back();  // the comma after the last field
  return line;
}

}  // namespace ringjump
