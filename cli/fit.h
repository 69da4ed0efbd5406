#pragma once
// The fit command: the free parameters that bring a result column of the
// runs of a measured file's rows closest to its measurements, into a table
// of the rows at the best point and a record beside it.

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/fit_record.h"

namespace ringjump::cli {

struct TFitOptions {
  std::string Measured;                       // the measured file (CSV)
  std::string Column;                         // its measured column
  std::string Sigma;                          // its sigma column; empty: none
  std::string As;                             // the result column compared; empty: Column
  std::vector<std::string> Free, Start, Set;  // NAME=LO:HI, NAME=V, NAME=V
  std::string Table;                          // the fit's table; its record beside it
  unsigned Jobs = 1;
  int MaxIterations = 100;
  bool Quiet = false;
  std::string Command;  // as typed, for the record
};

// Builds the fit's record (what to fit, not yet fitted) from the options and
// the measured file's text. Throws InputError, PlanError or FitError.
TFitRecord FitRecordOf(const TFitOptions& options, const std::string& measuredText, const std::string& sep);

// Reads the measured file, fits, writes the table and record, and prints
// the best values with their errors to out. Returns 0 (the fit's status in
// the record and on out), 2 for a usage error (nothing written), 1 for a
// failed fit or a file error, 130 when stopped (the best point so far
// written, the record saying so).
int RunFit(const TFitOptions& options, const std::string& sep, const std::atomic<bool>& stop, std::FILE* out,
           std::FILE* err);

// The same for a fit's record, read back (rerun): the measured file beside
// it as it names it, checked against its digest. `table` is the new table.
int RerunFit(const TFitRecord& record, const std::filesystem::path& recordPath, const std::string& table, unsigned jobs,
             bool quiet, const std::string& command, const std::string& sep, const std::atomic<bool>& stop,
             std::FILE* out, std::FILE* err);

}  // namespace ringjump::cli
