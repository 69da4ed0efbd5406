#include "study_table.h"

#include <limits>

namespace ringjump {

const std::vector<std::string>& StudyTableColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> c = {"run"};
    for (const std::string& name : JumpTableColumns()) c.push_back(name);
    for (const char* name : {"load", "disforce", "status"}) c.emplace_back(name);
    return c;
  }();
  return columns;
}

std::string StudyTableHeader() {
  std::string line;
  for (const std::string& name : StudyTableColumns()) line += (line.empty() ? "" : ",") + name;
  return line;
}

bool IsFault(TRunStatus status) {
  return status == TRunStatus::FaultOverflow || status == TRunStatus::FaultDivByZero ||
         status == TRunStatus::FaultInvalid;
}

TJumpRow StudyJumpRow(const TRunOutcome& outcome, TRunStatus status) {
  TJumpMetrics metrics = outcome.Metrics;
  if (IsFault(status)) {
    // What the run measured before its fault is not its result: left empty.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    metrics = TJumpMetrics{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  }
  return JumpRowOf(outcome.Model, metrics);
}

std::string StudyTableLine(std::size_t run, bool loadOn, bool disForceOn, const TRunOutcome& outcome,
                           TRunStatus status) {
  std::string line = std::to_string(run);
  line += ',';
  line += JumpTableLine(StudyJumpRow(outcome, status));
  line += loadOn ? ",1" : ",0";
  line += disForceOn ? ",1," : ",0,";
  line += StatusName(status);
  return line;
}

}  // namespace ringjump
