#include "output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "formats/run_record.h"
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

std::optional<std::string> OneFileTwice(const std::vector<TFileRole>& files) {
  namespace fs = std::filesystem;
  const auto same = [](const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;  // both there: links and other spellings alike
    std::error_code ea, eb;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ea), ea),
                   cb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && ca == cb;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].Path.empty() || files[i].Path == "-") continue;
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (files[j].Path.empty() || files[j].Path == "-" || (files[i].Read && files[j].Read)) continue;
      if (same(files[i].Path, files[j].Path))
        return files[i].Role + " and " + files[j].Role + " are one file, " + Quoted(files[i].Path);
    }
  }
  return std::nullopt;
}

std::string RecordOf(const std::string& table) {
  return table.empty() || table == "-" ? std::string() : RecordPathFor(table).string();
}

void FlushOut(std::FILE* out) {
  if (std::fflush(out) != 0 || std::ferror(out)) Fail(errno);
}

}  // namespace ringjump::cli
