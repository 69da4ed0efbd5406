#pragma once
// A folder of its own for each test's files: made before the test and
// removed after it, with whatever the test left in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "run_cli.h"

namespace ringjump::test {

// A fixture, or with Base = testing::TestWithParam<T> the fixture of a table
// of cases.
template <typename Base = testing::Test>
class ScratchFolder : public Base {
 protected:
  void SetUp() override {
    // Named after the test and apart from every other run of it: test
    // programs, and whole test runs of several checkouts, share the
    // temporary folder.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    std::replace(name.begin(), name.end(), '/', '_');  // a table of cases: Cases/Suite, Test/N
    dir_ = std::filesystem::temp_directory_path() / ("ringjump_" + name + "_" + UniqueTag());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // A test may have taken the folder's write permission away.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

}  // namespace ringjump::test
