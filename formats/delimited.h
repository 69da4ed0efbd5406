#pragma once
// Delimited text files read back (CSV, or tab-separated), with a CSV
// library: a header line and records of fields, each record with its line.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ringjump {

// A file that cannot be read or does not hold what it should. The text
// names the file and, where there is one, the line: "FILE:LINE: what".
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws InputError "FILE:LINE: what" (no line when it is 0; "standard
// input" for the file kStandardInput).
[[noreturn]] void Fail(const std::filesystem::path& file, long line, const std::string& what);

// The name that stands for standard input.
inline const std::filesystem::path kStandardInput = "-";

// The whole file (standard input for kStandardInput); throws InputError
// naming the system's error.
std::string ReadFileText(const std::filesystem::path& file);

// Whether text holds nothing but blanks and line ends.
bool BlankText(std::string_view text);

// text without a UTF-8 byte-order mark at its start.
std::string_view WithoutByteOrderMark(std::string_view text);

struct TDelimitedRecord {
  long Line;  // where the record ends, from 1
  std::vector<std::string> Fields;
};

struct TDelimitedFile {
  std::filesystem::path File;
  TDelimitedRecord Header;
  std::vector<TDelimitedRecord> Records;
};

// The header and the records of a file whose fields are separated by
// `delimiter` (RFC 4180 quoting; blank lines skipped). Throws InputError for
// an empty or malformed file, or a record whose field count is not the
// header's. A UTF-8 byte-order mark at the start is skipped.
TDelimitedFile ReadDelimited(const std::filesystem::path& file, char delimiter);

// The same from the file's text, read already.
TDelimitedFile ParseDelimited(const std::filesystem::path& file, const std::string& text, char delimiter);

// A table a person wrote (measurements, points): a UTF-8 byte-order mark and
// lines starting with # (comments) allowed, fields separated by commas,
// semicolons or tabs as the header line tells; lines keep their numbers.
TDelimitedFile ParseCommentedTable(const std::filesystem::path& file, const std::string& text);

// The position of a column, if the header has it.
std::optional<std::size_t> FindColumn(const TDelimitedFile& d, const std::string& name);

// The position of a column, or an InputError naming the header line.
std::size_t Column(const TDelimitedFile& d, const std::string& name);

}  // namespace ringjump
