#include "study_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "jump_table.h"
#include "study_table.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

// The fields of a line as the writer joins them: no quotes, commas apart.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// Whether a measured field is as the writer writes a number: the fewest
// digits that read back to the same finite double.
bool WrittenNumber(std::string_view f) {
  double v = 0;
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
  return !f.empty() && r.ec == std::errc() && r.ptr == f.data() + f.size() && std::isfinite(v) && RoundTripText(v) == f;
}

// What a status leaves of a result: nothing (a fault's row, or one of no
// jump but for the load it carried), a number, or either.
enum class TCell { Empty, Number, Either };
TCell ResultCell(TRunStatus status, TResult r) {
  if (IsFault(status)) return TCell::Empty;
  if (status == TRunStatus::Folded || status == TRunStatus::Unstable)
    return r == TResult::LoadAttached ? TCell::Number : TCell::Empty;
  if (r == TResult::AtRest || r == TResult::LoadAttached) return TCell::Number;
  if (status == TRunStatus::NoLiftoff && r == TResult::LiftoffTime) return TCell::Empty;
  if (r == TResult::ApexSim) return status == TRunStatus::Ok ? TCell::Number : TCell::Empty;
  return TCell::Either;
}

}  // namespace

std::vector<TStudyRow> ReadStudyRows(const std::filesystem::path& file, const TTableLayout& layout,
                                     const TStudyPlan& plan) {
  return ParseStudyRows(file, ReadFileText(file), layout, plan);
}

std::vector<TStudyRow> ParseStudyRows(const std::filesystem::path& file, const std::string& text,
                                      const TTableLayout& layout, const TStudyPlan& plan) {
  std::vector<TStudyRow> rows;
  const std::string header = HeaderLine(layout);
  long number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    ++number;
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) Fail(file, number, "the line does not end in CR LF (cut short, or edited)");
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 2;
    if (number == 1) {
      if (line != header) Fail(file, 1, "not the header of a study's table of these columns");
      continue;
    }
    if (line.find_first_of("\"\r\n") != std::string_view::npos)
      Fail(file, number, "a quote or a line end inside the row: not a row as a study writes it");
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() != layout.size())
      Fail(file, number,
           std::to_string(fields.size()) + " fields where the header has " + std::to_string(layout.size()));

    TStudyRow row{0, TRunStatus::Ok, false, std::string(line)};
    const auto at = [&](TColumn::TKind kind) {
      return fields[static_cast<std::size_t>(
          std::find_if(layout.begin(), layout.end(), [kind](const TColumn& c) { return c.Kind == kind; }) -
          layout.begin())];
    };
    const std::string_view run = at(TColumn::TKind::Run);
    const auto read = std::from_chars(run.data(), run.data() + run.size(), row.Run);
    if (run.empty() || read.ec != std::errc() || read.ptr != run.data() + run.size() || std::to_string(row.Run) != run)
      Fail(file, number, Quoted(run) + " is not a run's index");
    if (row.Run >= plan.Runs())
      Fail(file, number,
           "run " + std::string(run) + " is not in the plan (runs 0 to " + std::to_string(plan.Runs() - 1) + ")");
    const std::optional<TRunStatus> status = StatusOf(at(TColumn::TKind::Status));
    if (!status) Fail(file, number, Quoted(at(TColumn::TKind::Status)) + " is not a run's status");
    row.Status = *status;

    // The run's parameters as the writer writes them for the plan's run.
    TJumpRow expected;
    static_cast<TRunJob&>(expected) = plan.Run(row.Run);
    expected.Params = ThroughEntries(expected.Params);
    for (std::size_t i = 0; i < layout.size(); ++i) {
      const TColumn& c = layout[i];
      const std::string_view f = fields[i];
      if (c.Kind == TColumn::TKind::Param) {
        if (f != CellText(c, expected))
          Fail(file, number,
               std::string(c.Name()) + " is " + Quoted(f) + " where run " + std::string(run) + " of the plan has " +
                   Quoted(CellText(c, expected)));
      } else if (c.Kind == TColumn::TKind::Result) {
        const TCell cell = ResultCell(row.Status, c.Result);
        const bool ok = f.empty() ? cell != TCell::Number
                                  : cell != TCell::Empty && WrittenNumber(f) &&
                                        (c.Result != TResult::AtRest || f == "0" || f == "1");
        if (!ok)
          Fail(file, number,
               std::string(c.Name()) + " is " + Quoted(f) + ", which no run of status " + StatusName(row.Status) +
                   " has" + (cell == TCell::Empty ? " (it is empty)" : " (a number, written as it reads back)"));
        if (c.Result == TResult::AtRest) row.NotAtRest = f == "0";
      }
    }
    rows.push_back(std::move(row));
  }
  if (number == 0) Fail(file, 1, "empty file");
  return rows;
}

}  // namespace ringjump
