#pragma once
// A study's table read back, to resume it or to merge its shards. Its rows
// are kept or passed on byte for byte, so only rows exactly as this
// program writes them are taken: the plan's parameters of the row's run to
// the digit, numbers that read back to themselves (or the empty fields the
// run's status leaves), a status, CR LF line ends.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "delimited.h"
#include "study/plan.h"
#include "study/study.h"
#include "table_layout.h"

namespace ringjump {

struct TStudyRow {
  std::size_t Run;  // the run's index in the plan
  TRunStatus Status;
  bool NotAtRest;    // its at_rest is 0
  std::string Line;  // the row as the table has it, without line end
};

// The rows of a study table of `plan` with these columns, in the file's
// order. Throws InputError naming the file, the line and the field for a
// header that is not the layout's, a line that does not end in CR LF, or a
// row that is not as this program writes the plan's runs.
std::vector<TStudyRow> ReadStudyRows(const std::filesystem::path& file, const TTableLayout& layout,
                                     const TStudyPlan& plan);

// The same from the file's text, read already.
std::vector<TStudyRow> ParseStudyRows(const std::filesystem::path& file, const std::string& text,
                                      const TTableLayout& layout, const TStudyPlan& plan);

}  // namespace ringjump
