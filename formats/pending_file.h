#pragma once
// A file that appears whole or not at all: its text goes to a temporary file
// beside the target, which takes the target's place only when the writer
// commits it. A run that fails or is interrupted leaves the old file (or
// none), never half a row.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace ringjump {

// Called with each part of a target that a killed writer left and that a
// new writer of the target removed (the command line says so); none by
// default.
void SetAbandonedPartNotice(void (*notice)(const std::filesystem::path& part));

class TPendingFile {
 public:
  // Checks that the target can be written and creates the temporary file
  // beside it, and first removes the parts of the target that writers that
  // were killed left. A target held by a sweep (its lock) is refused. A target that
  // exists but is no regular file (a device, a pipe) is written directly, as
  // there is nothing to replace. Throws FileError naming the target.
  explicit TPendingFile(const std::filesystem::path& target);
  // Removes the temporary file unless it was committed.
  ~TPendingFile();
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  // Throws FileError naming the target ("Cannot write 'x.tsv': File too large").
  void Write(std::string_view text);
  // Closes the temporary file and puts it in the target's place. Throws
  // FileError; the target is then as it was.
  void Commit();
  // Drops what was written; the target stays as it was.
  void Discard();

  const std::filesystem::path& Target() const { return shown_; }

  // The open temporary file (or the device written directly), for a writer
  // that must seek back, as a video container does to write its index; null
  // once committed or discarded.
  std::FILE* Stream() const { return done_ ? nullptr : file_; }

 private:
  [[noreturn]] void Fail(const char* what, int error) const;
  std::filesystem::path shown_;   // as the user named it, for messages
  std::filesystem::path target_;  // the file replaced (a link's destination)
  std::filesystem::path temp_;    // empty when writing the target directly
  std::FILE* file_ = nullptr;
  std::FILE* held_ = nullptr;  // the existing target, open while its lock keeps a sweep out
  bool done_ = false;
};

}  // namespace ringjump
