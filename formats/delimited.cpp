#include "delimited.h"

#include <csv.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace ringjump {

namespace {

// Collects the fields and records the parser reports, each record with the
// line on which it ended.
struct TCollector {
  std::vector<TDelimitedRecord> Records;
  std::vector<std::string> Fields;
  long Line = 1;
};

extern "C" void OnField(void* data, std::size_t len, void* sink) {
  static_cast<TCollector*>(sink)->Fields.emplace_back(static_cast<const char*>(data), len);
}

extern "C" void OnRecord(int, void* sink) {
  auto* c = static_cast<TCollector*>(sink);
  c->Records.push_back({c->Line, std::move(c->Fields)});
  c->Fields.clear();
}

// Only blanks are trimmed around unquoted fields, so that a tab stays a separator.
extern "C" int IsBlank(unsigned char c) { return c == ' '; }

}  // namespace

std::string ReadFileText(const std::filesystem::path& file) {
  if (file == kStandardInput) {
    std::ostringstream text;
    text << std::cin.rdbuf();
    if (std::cin.bad()) Fail(file, 0, std::strerror(errno));
    return text.str();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, 0, std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) Fail(file, 0, std::strerror(errno));
  return text.str();
}

bool BlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string_view WithoutByteOrderMark(std::string_view text) {
  // Spreadsheets on Windows start their UTF-8 files with one.
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return text.starts_with(kMark) ? text.substr(kMark.size()) : text;
}

[[noreturn]] void Fail(const std::filesystem::path& file, long line, const std::string& what) {
  const std::string name = file == kStandardInput ? std::string("standard input") : file.string();
  throw InputError(name + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what);
}

TDelimitedFile ReadDelimited(const std::filesystem::path& file, char delimiter) {
  return ParseDelimited(file, ReadFileText(file), delimiter);
}

TDelimitedFile ParseDelimited(const std::filesystem::path& file, const std::string& withMark, char delimiter) {
  const std::string_view text = WithoutByteOrderMark(withMark);
  if (BlankText(text)) Fail(file, 1, "empty file");

  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) Fail(file, 0, "out of memory");
  struct TFree {
    csv_parser* p;
    ~TFree() { csv_free(p); }
  } freeParser{&parser};
  csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
  csv_set_space_func(&parser, IsBlank);

  // Fed a line at a time, so every record knows its line.
  TCollector c;
  for (std::size_t pos = 0; pos < text.size(); ++c.Line) {
    const std::size_t end = std::min(text.find('\n', pos), text.size() - 1) + 1;
    if (csv_parse(&parser, text.data() + pos, end - pos, OnField, OnRecord, &c) != end - pos)
      Fail(file, c.Line, csv_strerror(csv_error(&parser)));
    pos = end;
  }
  --c.Line;
  if (csv_fini(&parser, OnField, OnRecord, &c) != 0) Fail(file, c.Line, csv_strerror(csv_error(&parser)));

  TDelimitedFile d{file, std::move(c.Records.front()), {}};
  d.Records.assign(std::make_move_iterator(c.Records.begin() + 1), std::make_move_iterator(c.Records.end()));
  for (const TDelimitedRecord& r : d.Records)
    if (r.Fields.size() != d.Header.Fields.size())
      Fail(file, r.Line,
           std::to_string(r.Fields.size()) + " fields where the header has " + std::to_string(d.Header.Fields.size()));
  return d;
}

std::optional<std::size_t> FindColumn(const TDelimitedFile& d, const std::string& name) {
  for (std::size_t i = 0; i < d.Header.Fields.size(); ++i)
    if (d.Header.Fields[i] == name) return i;
  return std::nullopt;
}

std::size_t Column(const TDelimitedFile& d, const std::string& name) {
  if (const auto i = FindColumn(d, name)) return *i;
  Fail(d.File, d.Header.Line, "missing column '" + name + "'");
}

TDelimitedFile ParseCommentedTable(const std::filesystem::path& file, const std::string& withComments) {
  // Comments become blank lines, which the reader skips, so that every line
  // keeps its number.
  std::string text(WithoutByteOrderMark(withComments));
  bool lineStart = true;
  for (char& c : text) {
    if (lineStart && c == '#') {
      lineStart = false;
      for (char* p = &c; p != text.data() + text.size() && *p != '\n'; ++p) *p = ' ';
      continue;
    }
    lineStart = c == '\n';
  }
  // The header tells the separator: the first line with anything on it.
  const std::size_t headerAt = std::min(text.find_first_not_of(" \t\r\n"), text.size());
  const std::size_t headerStart = text.rfind('\n', headerAt) == std::string::npos ? 0 : text.rfind('\n', headerAt) + 1;
  const std::string first = text.substr(headerStart, text.find('\n', headerStart) - headerStart);
  const char delimiter = first.find(';') != std::string::npos    ? ';'
                         : first.find('\t') != std::string::npos ? '\t'
                                                                 : ',';
  return ParseDelimited(file, text, delimiter);
}

}  // namespace ringjump
