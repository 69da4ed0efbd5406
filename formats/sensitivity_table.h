#pragma once
// A sensitivity analysis's files: the indices table (a row per output and
// range: first-order and total index with their 95 % intervals, the samples,
// those left out and the runs that gave no value, the status) and its record beside it, and the table
// read back to be drawn.

#include <filesystem>
#include <string>
#include <vector>

#include "run_record.h"
#include "study/design.h"
#include "study/results.h"
#include "study/sensitivity.h"

namespace ringjump {

struct TSensitivityRecord {
  TRecordSource Source;
  std::string Table;      // the indices table's file name
  std::string RunsTable;  // the study table of the design's runs
  TDesign Design;         // Saltelli's, with its ranges
  TSensitivityOptions Options;
  std::vector<TResult> Outputs;             // the result columns analysed, in order
  std::vector<TSensitivity> Sensitivities;  // one per output
};

// The indices table's columns.
std::vector<std::string> SensitivityColumns();

// The table (CSV with CR LF ends, numbers that read back to themselves, an
// empty field for an index that is not meaningful) and the record as JSON.
std::string SensitivityTableText(const TSensitivityRecord& record);
std::string SensitivityRecordJson(const TSensitivityRecord& record);

// The indices for people: a block per output, numbers with `sep`.
std::string SensitivityReport(const TSensitivityRecord& record, const std::string& sep);

// One row of the table read back.
struct TIndexRow {
  std::string Output, Parameter, Status;
  TSensitivityIndex Index;
  std::size_t Samples = 0, LeftOut = 0, RunsWithoutValue = 0;
};

// Whether a table's header is the indices table's.
bool IsSensitivityHeader(const std::vector<std::string>& fields);

// The rows of an indices table. Throws InputError naming the file and line.
std::vector<TIndexRow> ReadSensitivityTable(const std::filesystem::path& file);

// The same from the file's text, read already.
std::vector<TIndexRow> ParseSensitivityTable(const std::filesystem::path& file, const std::string& text);

}  // namespace ringjump
