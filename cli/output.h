#pragma once
// Standard output that reports its failures: a full disk, a closed stream
// or a reader that went away must not pass for a result.

#include <cstdio>
#include <stdexcept>
#include <string_view>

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

}  // namespace ringjump::cli
