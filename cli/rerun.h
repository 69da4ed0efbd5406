#pragma once
// The rerun command: what a record describes (a run, a sweep, a convergence
// study or a study) run again into a new table, and compared with the
// recorded table.

#include <atomic>
#include <cstdio>
#include <string>

namespace ringjump::cli {

struct TRerunOptions {
  std::string Record;  // the record (JSON) of the table to make again
  std::string Table;   // the new table; default: the recorded one's name with "-rerun", beside it
  bool Check = false;  // compare the new table with the recorded one, byte for byte
  unsigned Jobs = 1;
  bool Quiet = false;
  std::string Command;  // the command line as typed, for the new table's record
};

// Returns the command's status; with Check, 1 when the tables differ (the
// first difference named on out). 2 for a record that does not read.
int RunRerun(const TRerunOptions& options, const std::string& decimalSeparator, const std::atomic<bool>& stop,
             std::FILE* out, std::FILE* err);

}  // namespace ringjump::cli
