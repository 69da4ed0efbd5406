#pragma once
// The measurement sweep's plan and its result file: the ring lengths, the
// row texts, and a text file whose every line reaches the disk when written.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/experiment.h"
#include "model/ring.h"

namespace ringjump {

// The sweep's fixed arguments and its length range.
struct TSweepPlan {
  double from = 1.195;  // m, first length
  double to = 0.3;      // m, runs continue while the length is at least this
  double step = 0.025;  // m, subtracted after every run
  double bend = 0.14;   // N m
  double damp = 500;    // Pa s
  double weight = 500;  // kg
  double mode = 1;      // 1: press with the DisForce
};

// The most runs a sweep may have.
inline constexpr std::size_t MaxSweepRuns = 100000;

// Lengths from `from` down by running subtraction of `step` (the rounding
// accumulates, as in the historic sweep), while the length is at least `to`;
// the first is always run. A `to` on the grid of `from` and `step` is reached
// even where the rounding leaves the running length a hair below it. Stops
// after MaxSweepRuns + 1 lengths: that many mean the plan does not end.
std::vector<double> SweepLengths(const TSweepPlan& plan);

// The arguments of run `length`.
TRunArgs RunArgsFor(const TSweepPlan& plan, double length);

// A value as it comes back from an entry: written with 15 significant digits
// and read again.
double ThroughEntry(double v);

// "thick\tbend\tdamp\tlength\tweight\theigth": six names over seven fields.
std::string MeasurementHeader();

// One row: Thickness, BendCoeff, Dissip and RingLength of the run's reset,
// its mode and weight arguments, and the apex estimate (NaN when the ring
// never lifted off).
std::string MeasurementRow(const TModel& m, const TRunArgs& args, double apex, std::string_view sep);

// The row of a finished run.
double RowApex(const TModel& m, TRunEnd end);

// Thrown when the result file cannot be created, written or closed; the
// text carries the system's message.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text file written line by line with CR LF endings, each line written
// out at once. The file is locked while open, so that a second sweep (of
// this program or the window) cannot write into it at the same time, and it
// always ends after a whole line: a line that cannot be written in full is
// cut off again.
class TMeasureFile {
 public:
  // Creates the file, or empties it when it exists. Throws FileError, and
  // leaves the file as it was, when another sweep holds it.
  explicit TMeasureFile(const std::filesystem::path& path);
  ~TMeasureFile();
  TMeasureFile(const TMeasureFile&) = delete;
  TMeasureFile& operator=(const TMeasureFile&) = delete;

  // Writes text and CR LF. Throws FileError when they do not reach the file
  // in full; the file then ends with the line before.
  void WriteLine(std::string_view text);
  // Closes the file (and so releases the lock); reports what the system
  // could not finish.
  void Close();

 private:
  [[noreturn]] void Fail(const char* what, int error) const;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::uint64_t whole_ = 0;  // bytes in the file, all of them whole lines
};

}  // namespace ringjump
