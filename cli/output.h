#pragma once
// Standard output that reports its failures: a full disk, a closed stream
// or a reader that went away must not pass for a result.

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ringjump::cli {

// "Cannot write standard output: <the system's message>".
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes text to out. Throws OutputError when the stream has failed.
void WriteOut(std::FILE* out, std::string_view text);

// Prints "ringjump-cli: <message>" to err; returns 2, the status of a
// usage error.
int UsageError(std::FILE* err, std::string_view message);

// Sends what out still holds on its way. Throws OutputError on failure.
void FlushOut(std::FILE* out);

// A file a command writes or reads, with what it is to the command
// ("--table", "the record of --table", "the shard a.csv").
struct TFileRole {
  std::string Role;
  std::string Path;
  bool Read = false;  // only read: two of these may be one file
};

// "--table and the record of --table are one file, 'r.json'": the usage
// error when two of the files, one of them written, name one file (through
// another spelling or a link too), so that none overwrites another; empty
// when each is its own.
// Empty names and "-" (standard output) are left out.
std::optional<std::string> OneFileTwice(const std::vector<TFileRole>& files);

// The record a table given as `table` gets beside it; empty for none (no
// table, or standard output).
std::string RecordOf(const std::string& table);

}  // namespace ringjump::cli
