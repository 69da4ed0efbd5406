#include "result_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/platform.h"
#include "text/number_text.h"

namespace ringjump {

std::string MeasurementHeader() { return "thick\tbend\tdamp\tlength\tweight\theigth"; }

std::string MeasurementRow(const TModel& m, const TParameters& run, double apex, std::string_view sep) {
  std::string row;
  for (double field : {Thickness, m.BendCoeff, m.Dissip, m.RingLength, ModeNumber(run.Press), run.LoadMass}) {
    row += FormatGeneral(field, sep);
    row += '\t';
  }
  row += FormatGeneral(apex, sep);
  return row;
}

double RowApex(const TModel& m, TRunEnd end) {
  return end == TRunEnd::LiftedOff ? m.ApexEstimate : std::numeric_limits<double>::quiet_NaN();
}

TMeasureFile::TMeasureFile(const std::filesystem::path& path) : TMeasureFile(path, 0) {}

TMeasureFile::TMeasureFile(const std::filesystem::path& path, TKeepForNow) : path_(path) { OpenLocked(); }

void TMeasureFile::Empty() {
  if (!file_) throw FileError("Cannot write '" + path_.string() + "': the file is closed");
  if (!TruncateRegularFile(file_, 0)) Fail("empty", errno);
  whole_ = 0;
}

TMeasureFile::TMeasureFile(const std::filesystem::path& path, std::uint64_t keep) : path_(path), whole_(keep) {
  OpenLocked();
  if (!TruncateRegularFile(file_, keep)) {
    const int err = errno;
    std::fclose(file_);
    file_ = nullptr;
    Fail(keep == 0 ? "empty" : "write", err);
  }
}

void TMeasureFile::OpenLocked() {
  // Opened without emptying it, so that a file another sweep is writing
  // stays as it is; binary, so that CR LF stands as written everywhere.
  file_ = std::fopen(path_.string().c_str(), "ab");
  if (!file_) Fail("create", errno);
  // No buffer: every line goes out in one write, and nothing is left over to
  // be written after a failure has been dealt with.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (LockForWriting(file_) == TLock::HeldElsewhere) {
    std::fclose(file_);
    file_ = nullptr;
    throw FileError("Cannot write '" + path_.string() + "': another measurement is writing it");
  }
}

TMeasureFile::~TMeasureFile() {
  if (file_) std::fclose(file_);
}

void TMeasureFile::WriteLine(std::string_view text) {
  if (!file_) throw FileError("Cannot write '" + path_.string() + "': the file is closed");
  std::string line(text);
  line += "\r\n";
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
    const int err = errno;
    // Part of the line may be in the file (a size limit, a disk filling up):
    // take it out again. The file is opened for appending, so a later line
    // would follow the last whole one.
    TruncateRegularFile(file_, whole_);
    std::clearerr(file_);
    Fail("write", err);
  }
  whole_ += line.size();
}

void TMeasureFile::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) Fail("close", errno);
}

void TMeasureFile::Fail(const char* what, int error) const {
  throw FileError("Cannot " + std::string(what) + " '" + path_.string() + "': " + std::strerror(error));
}

}  // namespace ringjump
