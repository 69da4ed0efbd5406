#include "platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#define RINGJUMP_POSIX 1
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ringjump {

namespace {

void (*g_onFirstStop)(int) = nullptr;
std::atomic<bool> g_stopSignalled = false;  // lock-free, so safe in a handler

// Runs onFirst for the first stop signal. After it a Ctrl-C ends the program
// at once, while a repeated SIGTERM or SIGHUP changes nothing: timeout sends
// its signal twice, and schedulers follow theirs with SIGKILL anyway.
extern "C" void OnStopSignal(int signal) {
  if (!g_stopSignalled.exchange(true)) g_onFirstStop(signal);
#if RINGJUMP_POSIX
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGINT, &fallback, nullptr);
#else
  // Here a handler is reset to the default before it runs.
  std::signal(signal, signal == SIGINT ? SIG_DFL : OnStopSignal);
  if (signal != SIGINT) std::signal(SIGINT, SIG_DFL);
#endif
}

}  // namespace

#if RINGJUMP_POSIX

TLock LockForWriting(std::FILE* file) {
  int rc;
  do rc = flock(fileno(file), LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return TLock::Taken;
  return errno == EWOULDBLOCK ? TLock::HeldElsewhere : TLock::Unsupported;
}

bool TruncateRegularFile(std::FILE* file, std::uint64_t size) {
  const int fd = fileno(file);
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  int rc;
  do rc = ftruncate(fd, static_cast<off_t>(size));
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void OpenMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, as those below it are open.
    const int opened = open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void CatchStopSignals(void (*onFirst)(int)) {
  g_onFirstStop = onFirst;
  struct sigaction act {};
  act.sa_handler = OnStopSignal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&act.sa_mask, s);
  // SIGINT is caught even where the shell ignores it for a background job,
  // so that `kill -INT` stops such a sweep too. A SIGTERM or SIGHUP ignored
  // on purpose (nohup) stays ignored.
  sigaction(SIGINT, &act, nullptr);
  for (int s : {SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(s, &act, nullptr);
  }
}

#else

#if defined(_WIN32)
TLock LockForWriting(std::FILE* file) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  OVERLAPPED whole{};
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
    return TLock::Taken;
  return GetLastError() == ERROR_LOCK_VIOLATION ? TLock::HeldElsewhere : TLock::Unsupported;
}

bool TruncateRegularFile(std::FILE* file, std::uint64_t size) {
  struct _stat64 st {};
  if (_fstat64(_fileno(file), &st) != 0) return false;
  if ((st.st_mode & _S_IFMT) != _S_IFREG) return true;
  return _chsize_s(_fileno(file), static_cast<long long>(size)) == 0;
}
#else
TLock LockForWriting(std::FILE*) { return TLock::Unsupported; }

bool TruncateRegularFile(std::FILE*, std::uint64_t) {
  errno = ENOSYS;
  return false;
}
#endif

void OpenMissingStandardDescriptors() {}

void IgnoreFileSizeSignal() {}

void CatchStopSignals(void (*onFirst)(int)) {
  g_onFirstStop = onFirst;
  std::signal(SIGINT, OnStopSignal);
  if (std::signal(SIGTERM, OnStopSignal) == SIG_IGN) std::signal(SIGTERM, SIG_IGN);
}

#endif

}  // namespace ringjump
