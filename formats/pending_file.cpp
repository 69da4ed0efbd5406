#include "pending_file.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

#include "platform/platform.h"
#include "result_file.h"

namespace ringjump {

namespace fs = std::filesystem;

namespace {

void (*g_abandonedNotice)(const fs::path&) = nullptr;

constexpr std::size_t kTagLength = 16;

// A name beside the target that no other writer picks: hidden, and marked
// as a part so that a leftover after a crash says what it is.
fs::path TempNameFor(const fs::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
  // Appended piece by piece: GCC 12 warns wrongly about a chain of + here.
  std::string name = ".";
  name += target.filename().string();
  name += '.';
  name += tag;
  name += ".part";
  return target.parent_path() / name;
}

// Whether a file's name is that of a part of the target: "." NAME "."
// sixteen hex digits ".part".
bool PartOf(const std::string& file, const std::string& target) {
  const std::string head = "." + target + ".", tail = ".part";
  if (file.size() != head.size() + kTagLength + tail.size() || !file.starts_with(head) || !file.ends_with(tail))
    return false;
  const std::string_view tag = std::string_view(file).substr(head.size(), kTagLength);
  return tag.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Parts of the target that their writers left when they were killed: each
// writer locks its part while it lives, so a part whose lock is free is a
// dead writer's, and nothing else removes it.
void RemoveAbandonedParts(const fs::path& target) {
  std::error_code ec;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string name = target.filename().string();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path part = target.parent_path() / it->path().filename();  // as the target is named
    if (!PartOf(part.filename().string(), name)) continue;
    if (RemoveIfAbandoned(part.string()) && g_abandonedNotice) g_abandonedNotice(part);
  }
}

}  // namespace

void SetAbandonedPartNotice(void (*notice)(const std::filesystem::path& part)) { g_abandonedNotice = notice; }

TPendingFile::TPendingFile(const fs::path& target) : shown_(target), target_(target) {
  if (target.empty()) throw FileError("Cannot write '': the file name is empty");
  std::error_code ec;
  // Through a link to the file it names, even one not there yet: the link
  // stays a link. (A loop of links ends in an error at the open.)
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target_, ec)); ++hops) {
    const fs::path to = fs::read_symlink(target_, ec);
    if (ec) break;
    target_ = to.is_absolute() ? to : target_.parent_path() / to;
  }
  const fs::file_status status = fs::status(target_, ec);
  if (fs::exists(status)) {
    if (fs::is_directory(status)) Fail("write", EISDIR);
    // Opened without emptying it: its lock tells whether a sweep is writing
    // it, and the open tells whether it may be written at all.
    held_ = std::fopen(target_.string().c_str(), "ab");
    if (!held_) Fail("write", errno);
    if (LockForWriting(held_) == TLock::HeldElsewhere) {
      std::fclose(held_);
      held_ = nullptr;
      throw FileError("Cannot write '" + shown_.string() + "': another measurement is writing it");
    }
    if (!fs::is_regular_file(status)) {
      // A device or a pipe: written as it is, nothing to put in its place.
      file_ = held_;
      held_ = nullptr;
      return;
    }
  }
  RemoveAbandonedParts(target_);
  for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
    temp_ = TempNameFor(target_);
    // "x": never open a file that someone else created under the same name.
    file_ = std::fopen(temp_.string().c_str(), "wbx");
    if (!file_) {
      if (errno != EEXIST) break;
      continue;
    }
    // Locked while this writer lives. A cleaner that took the part in the
    // moment before has it, or has removed it: take another name.
    const TLock lock = LockForWriting(file_);
    if (lock == TLock::HeldElsewhere || (lock == TLock::Taken && !NamesOpenFile(file_, temp_.string()))) {
      std::fclose(file_);
      file_ = nullptr;
      errno = EEXIST;
    }
  }
  if (!file_) {
    const int err = errno;
    temp_.clear();
    if (held_) std::fclose(held_);
    held_ = nullptr;
    Fail("create", err);
  }
}

TPendingFile::~TPendingFile() { Discard(); }

void TPendingFile::Write(std::string_view text) {
  if (done_ || !file_) throw FileError("Cannot write '" + shown_.string() + "': the file is closed");
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::ferror(file_)) Fail("write", errno);
}

void TPendingFile::Commit() {
  if (done_) return;
  done_ = true;
  std::FILE* f = file_;
  file_ = nullptr;
  const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
  const int flushError = errno;
  const bool closed = std::fclose(f) == 0;
  const int closeError = errno;
  if (!flushed || !closed) {
    if (!temp_.empty()) std::remove(temp_.string().c_str());
    if (held_) std::fclose(held_);
    held_ = nullptr;
    Fail("write", !flushed ? flushError : closeError);
  }
  if (temp_.empty()) return;
  // The lock is let go only now, so that no sweep started meanwhile.
  if (held_) std::fclose(held_);
  held_ = nullptr;
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) {
    std::remove(temp_.string().c_str());
    throw FileError("Cannot write '" + shown_.string() + "': " + ec.message());
  }
}

void TPendingFile::Discard() {
  if (done_) return;
  done_ = true;
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) std::remove(temp_.string().c_str());
  if (held_) std::fclose(held_);
  held_ = nullptr;
}

void TPendingFile::Fail(const char* what, int error) const {
  throw FileError("Cannot " + std::string(what) + " '" + shown_.string() + "': " + std::strerror(error));
}

}  // namespace ringjump
