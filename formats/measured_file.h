#pragma once
// A file of measurements to fit the model to: a header line, then a row per
// measurement with the value of each parameter it varies (a column named by
// the parameter, as `length` or as its table column `length_m`), the
// measured value and, if given, its uncertainty. Comma-, semicolon- or
// tab-separated (the first line tells), numbers with a point or a comma,
// a UTF-8 byte-order mark and lines starting with # (comments) allowed;
// columns named as results (a measured take-off speed beside the apex),
// and their sigmas as `<result>_sigma`, are left for other fits.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "study/parameters.h"

namespace ringjump {

struct TMeasuredData {
  std::vector<TParam> Varied;               // the parameter columns, in the file's order
  std::vector<std::vector<double>> Values;  // each row's values of Varied
  std::vector<double> Measured;             // each row's measurement
  std::vector<double> Sigma;                // each row's sigma; empty without a sigma column
  std::vector<long> Lines;                  // each row's line in the file
};

// The rows of the file's text. Throws InputError naming the file (and the
// line and column) for a missing measured or sigma column, a column that
// is neither a parameter nor a result, a parameter given twice, a value
// that is no number or out of its parameter's range, a file without rows.
TMeasuredData ParseMeasured(const std::filesystem::path& file, const std::string& text, const std::string& measured,
                            const std::string& sigma);
// The names in the file's header line.
std::vector<std::string> MeasuredColumns(const std::filesystem::path& file, const std::string& text);

TMeasuredData ReadMeasured(const std::filesystem::path& file, const std::string& measured, const std::string& sigma);

struct TDelimitedFile;
struct TDelimitedRecord;

// Field `column` of a row of such a file as a value of p: a point or a
// comma for numbers, a choice by name, checked against p's range. Throws
// InputError naming the file, the line and the column.
double ParameterField(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column, TParam p);

}  // namespace ringjump
