#pragma once
// The few operating-system calls that standard C++ lacks: file locks and
// truncation, the standard descriptors, the signals of the headless program
// and the processors this process may use. POSIX and Windows each get theirs; elsewhere they do nothing.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace ringjump {

enum class TLock { Taken, HeldElsewhere, Unsupported };

// Takes an exclusive advisory lock on the open file without waiting. Another
// holder of the lock (another sweep, another window) gives HeldElsewhere;
// a file system without locks gives Unsupported, and the file is written
// unlocked.
TLock LockForWriting(std::FILE* file);

// Whether `path` still names the open file (no one has removed or replaced
// it since it was opened); true where the system cannot tell.
bool NamesOpenFile(std::FILE* file, const std::string& path);

// Removes the file at `path` if nobody holds it: on POSIX when its lock can
// be taken (its writer, which locks it, has died), on Windows when it is
// open nowhere. True when it was removed.
bool RemoveIfAbandoned(const std::string& path);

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

// A write to a pipe whose reader has gone fails with an error (EPIPE)
// instead of ending the program: standard output's loss is then reported,
// and progress on a standard error that nobody reads any more is dropped
// while the work goes on.
void IgnoreBrokenPipeSignal();

// The first SIGINT, SIGTERM or SIGHUP calls onFirst with its number (from the
// signal handler: it may only touch lock-free atomics). After it a SIGINT
// (a second Ctrl-C) ends the program at once; a SIGTERM or SIGHUP again
// does nothing more. SIGTERM and SIGHUP ignored when the program started
// (nohup) stay ignored.
void CatchStopSignals(void (*onFirst)(int signal));

// The number of processors this process may keep busy at once, at least 1:
// on Linux the CPUs of its affinity mask (taskset, a scheduler's cpuset),
// fewer where a cgroup's CPU quota (cgroup v2 cpu.max, v1 cpu.cfs_quota_us
// over cpu.cfs_period_us, in this process's cgroup or one above it) allows
// less, rounded up; elsewhere std::thread::hardware_concurrency(). The
// default number of runs at a time of the CLI and the Python module.
unsigned UsableCpuCount();

// The CPUs a CPU quota of `quota` per `period` (both in µs) allows, rounded
// up and at least 1; none for no limit (a quota <= 0, as cgroup v1 writes
// "-1", or a period <= 0).
std::optional<unsigned> CpusOfQuota(long long quota, long long period);

// The CPUs allowed by the text of a cgroup v2 cpu.max file ("max 100000",
// "150000 100000"); none for "max" or a text that is not one.
std::optional<unsigned> CpusOfCpuMax(std::string_view text);

// Why the desktop program would find no display, as one line; empty where
// it may open its window. On systems whose windows go through X11 or
// Wayland (Linux and the other Unix systems but macOS) that needs DISPLAY or
// WAYLAND_DISPLAY, unless QT_QPA_PLATFORM names a platform that needs
// neither (offscreen, vnc, eglfs, ...). Windows and macOS always have one.
std::string NoDisplayReason();

// The same decision from the values of QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY (null or empty: not set), on any system.
std::string NoDisplayReasonOf(const char* qpaPlatform, const char* display, const char* waylandDisplay);

}  // namespace ringjump
