#include "study_input.h"

#include <algorithm>
#include <charconv>

#include "study_table.h"
#include "text/number_text.h"

namespace ringjump {

std::vector<TStudyRow> ReadStudyRows(const std::filesystem::path& file, const TTableLayout& layout) {
  return ParseStudyRows(file, ReadFileText(file), layout);
}

std::vector<TStudyRow> ParseStudyRows(const std::filesystem::path& file, const std::string& text,
                                      const TTableLayout& layout) {
  const TDelimitedFile d = ParseDelimited(file, text, ',');
  if (d.Header.Fields != ColumnNames(layout)) Fail(file, d.Header.Line, "not the header of a study's table");
  const auto atRest = std::find(layout.begin(), layout.end(), TColumn{TColumn::TKind::Result, {}, TResult::AtRest});
  std::vector<TStudyRow> rows;
  rows.reserve(d.Records.size());
  for (const TDelimitedRecord& r : d.Records) {
    const std::string& run = r.Fields.front();
    std::size_t index = 0;
    const auto read = std::from_chars(run.data(), run.data() + run.size(), index);
    if (run.empty() || read.ec != std::errc() || read.ptr != run.data() + run.size())
      Fail(file, r.Line, Quoted(run) + " is not a run's index");
    const std::optional<TRunStatus> status = StatusOf(r.Fields.back());
    if (!status) Fail(file, r.Line, Quoted(r.Fields.back()) + " is not a run's status");
    // The writer quotes nothing (numbers and status names), so the fields
    // joined again are the row as written.
    std::string line;
    for (const std::string& f : r.Fields) line += (line.empty() ? "" : ",") + f;
    const bool notAtRest = atRest != layout.end() && r.Fields[static_cast<std::size_t>(atRest - layout.begin())] == "0";
    rows.push_back({index, *status, notAtRest, line});
  }
  return rows;
}

}  // namespace ringjump
