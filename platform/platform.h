#pragma once
// The few operating-system calls that standard C++ lacks: file locks and
// truncation, the standard descriptors and the signals of the headless
// program. POSIX and Windows each get theirs; elsewhere they do nothing.

#include <cstdint>
#include <cstdio>

namespace ringjump {

enum class TLock { Taken, HeldElsewhere, Unsupported };

// Takes an exclusive advisory lock on the open file without waiting. Another
// holder of the lock (another sweep, another window) gives HeldElsewhere;
// a file system without locks gives Unsupported, and the file is written
// unlocked.
TLock LockForWriting(std::FILE* file);

// Cuts a regular file back to `size` bytes; anything else (a device, a pipe)
// has nothing to cut and is left as it is. False, with errno set, on failure.
bool TruncateRegularFile(std::FILE* file, std::uint64_t size);

// Opens the null device on any of the descriptors 0 to 2 that is closed, so
// that no file opened later lands on one and receives text meant for the
// terminal. Descriptors 1 and 2 get it read-only: writing to them still
// fails as it would on the closed descriptor.
void OpenMissingStandardDescriptors();

// A write beyond the file size limit (ulimit -f) fails with an error
// instead of ending the program.
void IgnoreFileSizeSignal();

// The first SIGINT, SIGTERM or SIGHUP calls onFirst with its number (from the
// signal handler: it may only touch lock-free atomics). After it a SIGINT
// (a second Ctrl-C) ends the program at once; a SIGTERM or SIGHUP again
// does nothing more. SIGTERM and SIGHUP ignored when the program started
// (nohup) stay ignored.
void CatchStopSignals(void (*onFirst)(int signal));

}  // namespace ringjump
