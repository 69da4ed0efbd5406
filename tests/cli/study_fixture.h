#pragma once
// A study's table and record written by hand, laid out as the study command
// writes them, for the tests of its plots (a real study takes minutes).

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "formats/jump_table.h"
#include "formats/run_record.h"
#include "formats/study_table.h"
#include "study/plan.h"
#include "study/study.h"

namespace ringjump::test {

// Every measured value missing, as in the row of a run that faulted.
inline TJumpMetrics NoMetrics() {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  return {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
}

struct TFixtureRun {
  std::size_t Run;  // the run's index in the plan
  TRunStatus Status;
  TJumpMetrics Metrics;
};

// The plan's axes, added in order.
inline TStudyPlan PlanOf(const std::vector<TAxis>& axes) {
  TStudyPlan plan;
  for (const TAxis& a : axes) AddAxis(plan, a.Parameter, a.Values);
  return plan;
}

// Writes the table of `runs` and, beside it, the record of `plan`.
inline void WriteStudy(const std::filesystem::path& table, const TStudyPlan& plan,
                       const std::vector<TFixtureRun>& runs) {
  std::ofstream out(table, std::ios::binary);
  out << StudyTableHeader() << "\r\n";
  for (const TFixtureRun& r : runs) {
    const TRunJob job = plan.Run(r.Run);
    out << r.Run << ',' << JumpTableLine(TJumpRow{job, r.Metrics}) << ",0,0," << StatusName(r.Status) << "\r\n";
  }
  WriteRunRecord(RecordPathFor(table),
                 RecordOfStudy({"ringjump-cli", "ringjump-cli study (by hand)"}, table, plan, TShard{}));
}

}  // namespace ringjump::test
