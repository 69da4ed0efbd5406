#include "output.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "text/number_text.h"

namespace ringjump::cli {

int UsageError(std::FILE* err, std::string_view message) {
  // What the command line quotes of an argument is cut short too.
  const std::string bounded = BoundedExcerpt(message, 1000);
  std::fprintf(err, "ringjump-cli: %s\n", bounded.c_str());
  return 2;
}

namespace {

[[noreturn]] void Fail(int error) {
  throw OutputError(std::string("Cannot write standard output: ") + std::strerror(error));
}

}  // namespace

void WriteOut(std::FILE* out, std::string_view text) {
  // A buffered stream fails when a write of an earlier buffer fails: the
  // error surfaces here, at the next text, or at the flush.
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::ferror(out)) Fail(errno);
}

void FlushOut(std::FILE* out) {
  if (std::fflush(out) != 0 || std::ferror(out)) Fail(errno);
}

}  // namespace ringjump::cli
