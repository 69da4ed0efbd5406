#include "platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
#if defined(__linux__)
#include <sched.h>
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

bool NamesOpenFile(std::FILE* file, const std::string& path) {
  struct stat open {
  }, named{};
  return fstat(fileno(file), &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool RemoveIfAbandoned(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");  // a lock needs no write access
  if (!file) return false;
  const bool removed =
      LockForWriting(file) == TLock::Taken && NamesOpenFile(file, path) && std::remove(path.c_str()) == 0;
  std::fclose(file);
  return removed;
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

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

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

bool NamesOpenFile(std::FILE*, const std::string&) { return true; }

// An open file cannot be removed here: only one whose writer has gone.
bool RemoveIfAbandoned(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool TruncateRegularFile(std::FILE* file, std::uint64_t size) {
  struct _stat64 st {};
  if (_fstat64(_fileno(file), &st) != 0) return false;
  if ((st.st_mode & _S_IFMT) != _S_IFREG) return true;
  return _chsize_s(_fileno(file), static_cast<long long>(size)) == 0;
}
#else
TLock LockForWriting(std::FILE*) { return TLock::Unsupported; }

bool NamesOpenFile(std::FILE*, const std::string&) { return true; }

bool RemoveIfAbandoned(const std::string&) { return false; }

bool TruncateRegularFile(std::FILE*, std::uint64_t) {
  errno = ENOSYS;
  return false;
}
#endif

void OpenMissingStandardDescriptors() {}

void IgnoreFileSizeSignal() {}

void IgnoreBrokenPipeSignal() {}

void CatchStopSignals(void (*onFirst)(int)) {
  g_onFirstStop = onFirst;
  std::signal(SIGINT, OnStopSignal);
  if (std::signal(SIGTERM, OnStopSignal) == SIG_IGN) std::signal(SIGTERM, SIG_IGN);
}

#endif

std::optional<unsigned> CpusOfQuota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  const long long cpus = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<unsigned>(std::clamp<long long>(cpus, 1, 1 << 20));
}

namespace {

// The whole number at the start of text (after blanks), or none.
std::optional<long long> NumberAt(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

}  // namespace

std::optional<unsigned> CpusOfCpuMax(std::string_view text) {
  const std::optional<long long> quota = NumberAt(text);
  if (!quota) return std::nullopt;  // "max": no limit
  const std::optional<long long> period = NumberAt(text);
  if (!period) return std::nullopt;
  return CpusOfQuota(*quota, *period);
}

#if defined(__linux__)
namespace {

std::optional<std::string> FileText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders from `path` (below the mount point `mount`) up to the mount
// point: a quota of any of them limits the process.
std::vector<std::string> FoldersUp(const std::string& mount, std::string path) {
  std::vector<std::string> folders;
  while (!path.empty() && path != "/") {
    folders.push_back(mount + path);
    path.erase(path.find_last_of('/'));
  }
  folders.push_back(mount);
  return folders;
}

// The smallest CPU quota of this process's cgroups, v2 and v1; none without one.
std::optional<unsigned> CgroupCpus() {
  const std::optional<std::string> cgroups = FileText("/proc/self/cgroup");
  if (!cgroups) return std::nullopt;
  std::optional<unsigned> least;
  const auto take = [&least](std::optional<unsigned> cpus) {
    if (cpus && (!least || *cpus < *least)) least = cpus;
  };
  std::istringstream lines(*cgroups);
  for (std::string line; std::getline(lines, line);) {
    // hierarchy-id:controllers:path
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      for (const std::string& folder : FoldersUp("/sys/fs/cgroup", path))
        if (const auto text = FileText(folder + "/cpu.max")) take(CpusOfCpuMax(*text));
      continue;
    }
    bool cpu = false;
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) cpu = cpu || name == "cpu";
    if (!cpu) continue;
    for (const std::string mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpuacct,cpu"})
      for (const std::string& folder : FoldersUp(mount, path)) {
        const auto quota = FileText(folder + "/cpu.cfs_quota_us");
        const auto period = FileText(folder + "/cpu.cfs_period_us");
        if (!quota || !period) continue;
        std::string_view q = *quota, p = *period;
        const auto quotaValue = NumberAt(q);
        const auto periodValue = NumberAt(p);
        if (quotaValue && periodValue) take(CpusOfQuota(*quotaValue, *periodValue));
      }
  }
  return least;
}

// The CPUs of the affinity mask, or none where it cannot be read.
std::optional<unsigned> AffinityCpus() {
  // Masks of machines with more CPUs than CPU_SETSIZE need a larger set.
  for (int size = CPU_SETSIZE; size <= (1 << 16); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) return std::nullopt;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    const int result = sched_getaffinity(0, bytes, set);
    const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
    const int error = errno;
    CPU_FREE(set);
    if (result == 0) return count > 0 ? std::optional<unsigned>(static_cast<unsigned>(count)) : std::nullopt;
    if (error != EINVAL) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

unsigned UsableCpuCount() {
  unsigned cpus = std::thread::hardware_concurrency();
  if (const auto affinity = AffinityCpus()) cpus = *affinity;
  if (const auto quota = CgroupCpus()) cpus = cpus == 0 ? *quota : std::min(cpus, *quota);
  return std::max(1u, cpus);
}
#else
unsigned UsableCpuCount() { return std::max(1u, std::thread::hardware_concurrency()); }
#endif

std::string NoDisplayReasonOf(const char* qpaPlatform, const char* display, const char* waylandDisplay) {
  const auto set = [](const char* v) { return v != nullptr && *v != '\0'; };
  const std::string_view platforms = set(qpaPlatform) ? qpaPlatform : "";
  // QT_QPA_PLATFORM is a list of fallbacks ("wayland;xcb"), each with
  // options after a colon; one that needs no display server, or whose
  // server is there, will do.
  bool named = false;
  for (std::size_t start = 0; start < platforms.size();) {
    const std::size_t end = std::min(platforms.find(';', start), platforms.size());
    const std::string_view entry = platforms.substr(start, end - start);
    const std::string_view name = entry.substr(0, entry.find(':'));
    start = end + 1;
    if (name.empty()) continue;
    named = true;
    if (name == "xcb") {
      if (set(display)) return {};
    } else if (name.substr(0, 7) == "wayland") {
      if (set(waylandDisplay)) return {};
    } else {
      return {};
    }
  }
  if (!named && (set(display) || set(waylandDisplay))) return {};
  return "no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set "
         "(ringjump-cli needs none)";
}

std::string NoDisplayReason() {
#if defined(__unix__) && !defined(__APPLE__)
  return NoDisplayReasonOf(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
#else
  return {};
#endif
}

}  // namespace ringjump
