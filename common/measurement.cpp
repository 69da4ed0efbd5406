#include "measurement.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "number_text.h"

namespace ringjump {

std::vector<double> SweepLengths(const TSweepPlan& plan) {
  std::vector<double> lengths;
  double length = plan.from;
  do {
    lengths.push_back(length);
    length = length - plan.step;
  } while (length >= plan.to);
  return lengths;
}

TRunArgs RunArgsFor(const TSweepPlan& plan, double length) {
  return TRunArgs{plan.bend, plan.damp, length, plan.weight, plan.mode};
}

double ThroughEntry(double v) { return *ParseDecimal(FormatGeneral(v, "."), "."); }

std::string MeasurementHeader() { return "thick\tbend\tdamp\tlength\tweight\theigth"; }

std::string MeasurementRow(const TModel& m, const TRunArgs& args, double apex, std::string_view sep) {
  std::string row;
  for (double field : {Thickness, m.BendCoeff, m.Dissip, m.RingLength, args.mode, args.weight}) {
    row += FormatGeneral(field, sep);
    row += '\t';
  }
  row += FormatGeneral(apex, sep);
  return row;
}

double RowApex(const TModel& m, TRunEnd end) {
  return end == TRunEnd::LiftedOff ? m.ApexEstimate : std::numeric_limits<double>::quiet_NaN();
}

TMeasureFile::TMeasureFile(const std::filesystem::path& path) : path_(path) {
  // Binary mode: the CR LF line ends are written as they stand on every platform.
  file_ = std::fopen(path.string().c_str(), "wb");
  if (!file_) Fail("create");
}

TMeasureFile::~TMeasureFile() {
  if (file_) std::fclose(file_);
}

void TMeasureFile::WriteLine(std::string_view text) {
  if (!file_) throw FileError("Cannot write " + path_.string() + ": the file is closed");
  std::string line(text);
  line += "\r\n";
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) Fail("write");
  if (std::fflush(file_) != 0) Fail("write");
}

void TMeasureFile::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) Fail("close");
}

void TMeasureFile::Fail(const char* what) {
  const int err = errno;
  throw FileError("Cannot " + std::string(what) + " " + path_.string() + ": " + std::strerror(err));
}

}  // namespace ringjump
