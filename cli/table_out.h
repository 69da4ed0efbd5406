#pragma once
// Where a command's text goes: standard output ("-"), a file written as the
// command goes (locked while written, never ending in half a line), or a
// file that appears whole when the command has finished (written beside the
// target and renamed into place). Every output is opened before any is
// emptied or written, so that one that cannot be opened leaves the others
// as they were.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "formats/pending_file.h"
#include "formats/result_file.h"

namespace ringjump::cli {

enum class TSinkKind {
  Streamed,  // rows reach the file as they come (an interrupted sweep keeps its rows)
  Whole,     // the file appears when complete, or the old one stays
};

class TLineSink {
 public:
  // Opens `target`, "-" being standard output, without changing a file yet.
  // Throws FileError naming the file.
  TLineSink(const std::string& target, TSinkKind kind, std::FILE* out = stdout);
  // Empties a streamed file; call once every output is open. Throws FileError.
  void Begin();
  // Writes text and CR LF. Throws FileError or OutputError.
  void WriteLine(std::string_view text);
  // Writes text as it is (a streamed file takes whole lines only).
  void Write(std::string_view text);
  // Finishes: closes a streamed file, puts a whole one in place, flushes
  // standard output. Throws FileError or OutputError.
  void Close();
  // Drops a whole file's text (the old file stays); a streamed file keeps
  // its lines.
  void Discard();
  bool ToStandardOutput() const { return !streamed_ && !whole_; }
  const std::string& Target() const { return target_; }

 private:
  std::string target_;
  std::optional<TMeasureFile> streamed_;
  std::optional<TPendingFile> whole_;
  std::FILE* out_;
};

}  // namespace ringjump::cli
