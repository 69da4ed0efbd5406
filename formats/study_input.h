#pragma once
// A study's table read back, to resume it or to merge its shards.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "delimited.h"
#include "study/study.h"
#include "table_layout.h"

namespace ringjump {

struct TStudyRow {
  std::size_t Run;  // the run's index in the plan
  TRunStatus Status;
  bool NotAtRest;    // its at_rest is 0
  std::string Line;  // the row as the table has it, without line end
};

// The rows of a study table of these columns, in the file's order. Throws
// InputError naming the file and line for a header that is not the layout's,
// or a row whose run or status does not read.
std::vector<TStudyRow> ReadStudyRows(const std::filesystem::path& file, const TTableLayout& layout);

// The same from the file's text, read already.
std::vector<TStudyRow> ParseStudyRows(const std::filesystem::path& file, const std::string& text,
                                      const TTableLayout& layout);

}  // namespace ringjump
