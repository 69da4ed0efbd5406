#pragma once
// Runs the headless program as a user would, capturing its output streams.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace ringjump::test {

struct CliResult {
  int code;
  std::string out;
  std::string err;
};

// A name of its own for this process's files: test programs, and whole
// test runs of several checkouts, share the temporary folder.
inline std::string UniqueTag() {
  return std::to_string(std::random_device{}()) + "_" + std::to_string(std::random_device{}());
}

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `env` is a prefix such as "LC_ALL=de_DE.UTF-8" (POSIX shells only); `cwd`
// the working folder, if not the test's own.
inline CliResult RunCli(const std::string& args, const std::string& env = "LC_ALL=C", const std::string& cwd = "") {
  // Test processes run in parallel: every capture file needs a name of its own.
  const auto dir = std::filesystem::temp_directory_path();
  const std::string tag = UniqueTag();
  const auto out = dir / ("ringjump_cli_out_" + tag);
  const auto err = dir / ("ringjump_cli_err_" + tag);
  std::string cmd = std::string(RINGJUMP_CLI) + " " + args + " >" + out.string() + " 2>" + err.string();
#ifndef _WIN32
  cmd = "env -u LANG -u LC_NUMERIC -u LC_ALL " + env + " " + cmd;
  if (!cwd.empty()) cmd = "cd " + cwd + " && " + cmd;
#endif
  int status = std::system(cmd.c_str());
#ifndef _WIN32
  status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  CliResult r{status, ReadAll(out), ReadAll(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

#ifndef _WIN32
// Runs a POSIX shell script with $CLI naming the program, $ERR a file for
// its stderr and $STATUS one for its exit status, which the script writes
// ("echo $? >\"$STATUS\""); LC_ALL is C. No single quotes in the script.
inline CliResult RunScript(const std::string& script) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string tag = UniqueTag();
  const auto err = dir / ("ringjump_cli_err_" + tag);
  const auto status = dir / ("ringjump_cli_status_" + tag);
  const std::string cmd = "env -u LANG -u LC_NUMERIC LC_ALL=C CLI=" + std::string(RINGJUMP_CLI) +
                          " ERR=" + err.string() + " STATUS=" + status.string() + " sh -c '" + script + "'";
  std::system(cmd.c_str());
  const std::string code = ReadAll(status);
  CliResult r{code.empty() ? -1 : std::stoi(code), "", ReadAll(err)};
  std::filesystem::remove(err);
  std::filesystem::remove(status);
  return r;
}
#endif

}  // namespace ringjump::test
