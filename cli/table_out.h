#pragma once
// Where a table's lines go: a file (locked while written, CR LF line ends,
// never ending in half a line) or standard output ("-").

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "formats/result_file.h"

namespace ringjump::cli {

class TLineSink {
 public:
  // Opens `target`; "-" is standard output. Throws FileError.
  explicit TLineSink(const std::string& target, std::FILE* out = stdout);
  // Writes text and CR LF. Throws FileError or OutputError.
  void WriteLine(std::string_view text);
  // Closes a file, flushes standard output.
  void Close();
  bool ToStandardOutput() const { return !file_; }

 private:
  std::optional<TMeasureFile> file_;
  std::FILE* out_;
};

}  // namespace ringjump::cli
