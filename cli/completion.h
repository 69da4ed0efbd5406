#pragma once
// The program's bash completion, written from its own commands and options
// so that it offers what this build takes and nothing else.

#include <CLI/CLI.hpp>

#include <string>

namespace ringjump::cli {

// The bash script that completes ringjump-cli: the commands, each command's
// options and the values they take (files, parameter names as NAME=,
// choices). `app` is the program with every command added.
std::string BashCompletion(const CLI::App& app);

}  // namespace ringjump::cli
