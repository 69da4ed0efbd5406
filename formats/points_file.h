#pragma once
// A file of points to run a study at: a header line naming a parameter per
// column (as `bend` or as its table column `bend_n_m`), then a row per run,
// in order. The same dialect as a measured file: commas, semicolons or tabs
// as the header tells, numbers with a point or a comma, choices by name, a
// UTF-8 byte-order mark and # comments allowed.

#include <filesystem>
#include <string>
#include <vector>

#include "study/parameters.h"

namespace ringjump {

struct TPointsFile {
  std::vector<TParam> Params;               // the columns, in the file's order
  std::vector<std::vector<double>> Points;  // each row's values of Params
  std::vector<long> Lines;                  // each row's line in the file
};

// The points of the file's text. Throws InputError naming the file, the
// line and the column for a column that is no parameter, a parameter given
// twice, a row without a value in each column, a value that is no value of
// its parameter or out of its range, a file without rows.
TPointsFile ParsePoints(const std::filesystem::path& file, const std::string& text);

TPointsFile ReadPoints(const std::filesystem::path& file);

}  // namespace ringjump
