#pragma once
// A fit's files: its table (a row per measured row: its parameters, the
// free ones at the best point, the measurement, its sigma, the model there,
// the residual, the normalised residual, the run's status) and its record
// (what was fitted to which file, and what came out), as JSON beside the
// table, read back by rerun.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measured_file.h"
#include "run_record.h"
#include "study/fit.h"
#include "study/plan.h"

namespace ringjump {

struct TFitRecord {
  TRecordSource Source;
  std::string Version;
  std::string Revision;
  std::string Table;                // the table's file name
  std::string Status = "complete";  // "complete", "interrupted" or "failed: <why>"
  std::vector<std::string> Files;
  // The measured file as the command named it (relative to the folder the
  // command ran in), its SHA-256, and its columns fitted.
  std::string Measured;
  std::string MeasuredSha256;
  std::string MeasuredColumn;
  std::string SigmaColumn;  // empty: none
  TResult Result = TResult::ApexSim;
  std::vector<TParam> Varied;  // the file's parameter columns
  // Every run's value of each parameter the file does not vary (a free
  // one's is its start).
  TRunValues Values{};
  std::vector<TFitFree> Free;
  int MaxIterations = 100;
  std::optional<TFitResult> Fit;  // once it has run
};

// The table's header and rows (CSV, CR LF ends left to the writer).
std::vector<std::string> FitTableColumns(const TFitRecord& record);
std::string FitTableHeader(const TFitRecord& record);
// Row `row` of the measurements, on line `fileLine` of their file, whose values of the varied
// parameters are `values`.
std::string FitTableLine(const TFitRecord& record, const TFitProblem& problem, std::size_t row, long fileLine,
                         const std::vector<double>& values);

// The record as pretty-printed JSON, dated now (UTC).
std::string FitRecordJson(const TFitRecord& record);

// A fit's record read back (what rerun needs: the measured file, its
// digest, the columns, the free parameters and every fixed value), every
// value checked as the command line checks it. Throws RecordError.
TFitRecord ParseFitRecord(const std::filesystem::path& path, std::string_view text);

// A fit's table read back to be drawn, with its record: the rows'
// measurements and model values, and the best point (the free parameters'
// values in its rows). Throws InputError naming the file (and line) when
// the record beside it is missing or no fit's, the fit varied other than
// one parameter, or a row does not read.
struct TFitTable {
  TFitRecord Record;
  std::vector<double> Best;                                      // each free parameter's value at the best point
  std::vector<double> Across, Measured, Sigma, Model, Residual;  // per row; Sigma empty without sigmas
  std::vector<std::string> Status;
};
TFitTable ReadFitTable(const std::filesystem::path& table);

// Whether a record's text is a fit's (its "fit" object).
bool IsFitRecord(std::string_view text);

// What a fit is asked for, besides the measurements: the columns compared,
// the free parameters with their bounds (and starts where given) and the
// values every run has.
struct TFitRequest {
  std::string MeasuredColumn, SigmaColumn;  // no sigma column when empty
  std::string Result;                       // the result column compared; empty: MeasuredColumn
  struct TFree {
    TParam Param;
    double Low, High;
  };
  std::vector<TFree> Free;
  std::vector<std::pair<TParam, double>> Start;
  TStudyPlan Fixed;  // its Fixed values and which were Given
  int MaxIterations = 100;
};

// The record of a fit of these measurements (not yet fitted). Each free
// parameter starts at its given start, or else at the value every run has
// when that is within its bounds, or else at the bounds' middle. Throws
// FitError for a result that is no result column, a free parameter that is
// a column of the file or fixed too, a start of a parameter that is not
// free.
TFitRecord FitRecordFor(const TMeasuredData& data, const TFitRequest& request);

// The fit the record describes of these measurements (the file's rows, each
// with the record's values of every parameter the file does not vary).
TFitProblem ProblemOf(const TFitRecord& record, const TMeasuredData& data);

// The SHA-256 of a file's bytes, in lowercase hex: what a fit's record
// holds of the measured file, so that a rerun knows it has the same one.
std::string Sha256Hex(std::string_view bytes);

}  // namespace ringjump
