#pragma once
// The measurement's result file: its header and row texts, and a text file
// whose every line reaches the disk when written.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/ring.h"
#include "study/experiment.h"

namespace ringjump {

// "thick\tbend\tdamp\tlength\tweight\theigth": six names over seven fields.
std::string MeasurementHeader();

// One row: Thickness, BendCoeff, Dissip and RingLength of the run's reset
// `m`, the run's press as its mode number and its LoadMass as given, and the
// apex estimate (NaN when the ring never lifted off).
std::string MeasurementRow(const TModel& m, const TParameters& run, double apex, std::string_view sep);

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
  // Opens and locks the file without emptying it yet: a command opens all
  // its outputs before it empties any (Empty), so that one it cannot open
  // leaves the others as they were.
  struct TKeepForNow {};
  TMeasureFile(const std::filesystem::path& path, TKeepForNow);
  // Empties the file opened with TKeepForNow. Throws FileError.
  void Empty();
  // Opens the file to go on after its first `keep` bytes (whole lines), and
  // cuts anything after them.
  TMeasureFile(const std::filesystem::path& path, std::uint64_t keep);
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
  void OpenLocked();
  [[noreturn]] void Fail(const char* what, int error) const;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::uint64_t whole_ = 0;  // bytes in the file, all of them whole lines
};

}  // namespace ringjump
