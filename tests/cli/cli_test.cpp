// The headless program: usage, errors and exit codes, and the trace command.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/ring.h"
#include "run_cli.h"
#include "text/number_text.h"

namespace ringjump {
namespace {

using test::RunCli;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Cli, HelpExitsZero) {
  for (const char* args : {"--help", "trace --help"}) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.code, 0) << args;
    EXPECT_NE(r.out.find("trace"), std::string::npos) << args;
  }
  EXPECT_NE(RunCli("trace --help").out.find("--disforce"), std::string::npos);
}

TEST(Cli, VersionNamesTheRevision) {
  const auto r = RunCli("--version");
  EXPECT_EQ(r.code, 0) << r.err;
  // "ringjump-cli 0.1 (revision <40 hex digits>[-dirty])", or "(revision unknown)".
  const std::string head = "ringjump-cli ", mark = " (revision ";
  ASSERT_TRUE(r.out.starts_with(head) && r.out.ends_with(")\n")) << r.out;
  const std::size_t at = r.out.find(mark);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_GT(at, head.size()) << "no version: " << r.out;
  std::string revision = r.out.substr(at + mark.size(), r.out.size() - at - mark.size() - 2);
  if (revision.ends_with("-dirty")) revision.resize(revision.size() - 6);
  if (revision != "unknown") {
    EXPECT_EQ(revision.size(), 40u) << r.out;
    EXPECT_EQ(revision.find_first_not_of("0123456789abcdef"), std::string::npos) << r.out;
  }
}

// The dissipation's one name is dissip, as in plans, records and Python; its
// older name --damp still works, hidden from the help.
TEST(Cli, DissipationHasTwoNamesAndTheHelpShowsOne) {
  for (const char* command : {"trace", "run", "sweep"}) {
    const std::string help = RunCli(std::string(command) + " --help").out;
    EXPECT_NE(help.find("--dissip"), std::string::npos) << command;
    EXPECT_EQ(help.find("--damp"), std::string::npos) << command;
  }
  const auto damp = RunCli("trace --damp 20000 --steps 3000");
  EXPECT_EQ(damp.code, 0) << damp.err;
  EXPECT_EQ(damp.out, RunCli("trace --dissip 20000 --steps 3000").out);
  EXPECT_NE(damp.out, RunCli("trace --steps 3000").out);
  // Both names reach a run: a ring this short blows up under this much dissipation.
  const auto run = RunCli("run --length 0.16 --dissip 20000");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("length 0.16 m: "), std::string::npos) << run.err;
}

TEST(Cli, WholeNumbersAreDecimalWhateverTheirLeadingZeros) {
  EXPECT_EQ(Lines(RunCli("trace --steps 010 --every 1").out).size(), 11u);
  EXPECT_EQ(Lines(RunCli("trace --steps 09 --every +03").out).size(), 4u);
}

struct UsageCase {
  const char* args;
  const char* env;
  const char* named;  // the stderr line must name this
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << "'" << c.args << "' " << c.env; }

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, OneLineToStderrAndStatusTwo) {
  const auto r = RunCli(GetParam().args, GetParam().env);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().named), std::string::npos) << r.err;
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
}

constexpr const char* kSteps = "--steps must be a whole number from 0 to 9223372036854775807";
constexpr const char* kEvery = "--every must be a whole number from 1 to 9223372036854775807";

constexpr const char* kNodes = "--nodes must be an even whole number from 12 to 400";
constexpr const char* kDt = "--dt must be from 5E-8 to 5E-6 s";

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    testing::Values(
        UsageCase{"trace --lenght 0.3", "LC_ALL=C", "--lenght"},
        UsageCase{"trace --length 0.2x", "LC_ALL=C", "'0.2x' is not a valid floating point value"},
        UsageCase{"trace --length 0.255", "LC_ALL=de_DE.UTF-8", "'0.255' is not a valid floating point value"},
        UsageCase{"trace --weight inf", "LC_ALL=C", "--weight"},
        UsageCase{"trace --length 1e400", "LC_ALL=C", "--length: '1e400' is out of range"},
        UsageCase{"run --length 0.3 --bend -1E999", "LC_ALL=C", "--bend: '-1E999' is out of range"},
        UsageCase{"run --length 0.3 --dissip 5x", "LC_ALL=C", "--dissip: '5x' is not a valid"},
        UsageCase{"trace --damp 1 --dissip 2", "LC_ALL=C", "--dissip is given twice (--damp is its older name)"},
        UsageCase{"run --length 0.3 --mode push", "LC_ALL=C", "--mode must be load, disforce, 0 or 1"},
        UsageCase{"run --length 0.3 --mode 7", "LC_ALL=C", "--mode must be load, disforce, 0 or 1"},
        // the parameters beyond the four: each with its own check and unit
        UsageCase{"run --length 0.3 --press-time 0", "LC_ALL=C", "--press-time must be above 0 and at most 100 s"},
        UsageCase{"sweep --press-time 101", "LC_ALL=C", "--press-time must be above 0 and at most 100 s"},
        UsageCase{"run --length 0.3 --press-end never", "LC_ALL=C", "--press-end must be time or rest"},
        UsageCase{"run --length 0.3 --disforce-depth 2", "LC_ALL=C", "--disforce-depth must be from 0 to 1"},
        UsageCase{"run --length 0.3 --disforce-scale -1", "LC_ALL=C", "--disforce-scale must be at least 0 N m"},
        UsageCase{"run --length 0.3 --stretch-modulus -1", "LC_ALL=C", "--stretch-modulus must be above 0 Pa"},
        UsageCase{"run --length 0.3 --bend-law arc", "LC_ALL=C", "--bend-law must be notch or ramp"},
        // a trace follows the step alone: no press to time
        UsageCase{"trace --press-time 1", "LC_ALL=C", "unknown option '--press-time' for trace"},
        // lengths
        UsageCase{"trace --length 0", "LC_ALL=C", "--length must be above 0 m"},
        UsageCase{"run --length -0.5", "LC_ALL=C", "--length must be above 0 m"},
        UsageCase{"sweep --from 0", "LC_ALL=C", "--from must be above 0 m"},
        UsageCase{"sweep --to -1", "LC_ALL=C", "--to must be above 0 m"},
        // steps that never reach --to, or only after too many runs
        UsageCase{"sweep --step 0", "LC_ALL=C", "--step must be above 0 m"},
        UsageCase{"sweep --step -0.025", "LC_ALL=C", "--step must be above 0 m"},
        UsageCase{"sweep --step 1e-20", "LC_ALL=C",
                  "--from 1.195 down to --to 0.3 by --step 1E-20 takes more than 100000 runs"},
        UsageCase{"sweep --from 1 --to 0,5 --step 0,000001", "LC_ALL=de_DE.UTF-8",
                  "--from 1 down to --to 0,5 by --step 1E-6 takes more than 100000 runs"},
        // whole numbers
        UsageCase{"trace --every 0", "LC_ALL=C", kEvery}, UsageCase{"trace --every 1.5", "LC_ALL=C", kEvery},
        UsageCase{"trace --steps x", "LC_ALL=C", kSteps}, UsageCase{"trace --steps -1", "LC_ALL=C", kSteps},
        UsageCase{"trace --steps 0x10", "LC_ALL=C", kSteps}, UsageCase{"trace --steps +-1", "LC_ALL=C", kSteps},
        UsageCase{"trace --steps 1e3", "LC_ALL=C", kSteps},
        UsageCase{"trace --steps 9223372036854775808", "LC_ALL=C", kSteps},
        UsageCase{"sweep --jobs 0", "LC_ALL=C", "--jobs must be a whole number from 1 to 4294967295"},
        UsageCase{"trace --nodes 41", "LC_ALL=C", kNodes},
        UsageCase{"run --length 0.5 --nodes 402", "LC_ALL=C", kNodes},
        UsageCase{"sweep --nodes 10", "LC_ALL=C", kNodes}, UsageCase{"trace --nodes forty", "LC_ALL=C", kNodes},
        UsageCase{"trace --dt 1e-5", "LC_ALL=C", kDt}, UsageCase{"run --length 0.5 --dt 1e-8", "LC_ALL=C", kDt},
        UsageCase{"sweep --dt x", "LC_ALL=C", "--dt: 'x' is not a valid floating point value"},
        UsageCase{"converge --length 0.5 --nodes 20,41", "LC_ALL=C", kNodes},
        UsageCase{"converge --length 0,5 --dt '1e-6;2e-5'", "LC_ALL=de_DE.UTF-8", "--dt must be from 5E-8 to 5E-6 s"},
        UsageCase{"converge --nodes 40", "LC_ALL=C", "--length"},
        UsageCase{"run --length 0.5 --table - --trace -", "LC_ALL=C", "cannot both take standard output"},
        UsageCase{"sweep -o - --table -", "LC_ALL=C", "cannot both take standard output"},
        // a list that names a value twice
        UsageCase{"converge --length 0.5 --nodes 40,80,40", "LC_ALL=C", "--nodes: '40' repeats '40'"},
        UsageCase{"converge --length 0.5 --dt 1e-6,1E-6", "LC_ALL=C", "--dt: '1E-6' repeats '1e-6'"},
        UsageCase{"validate --nodes 40,40", "LC_ALL=C", "--nodes: '40' repeats '40'"},
        // empty file names
        UsageCase{"sweep -o ''", "LC_ALL=C", "--output: the file name is empty"},
        UsageCase{"sweep --table ''", "LC_ALL=C", "--table: the file name is empty"},
        UsageCase{"run --length 0.5 --table ''", "LC_ALL=C", "--table: the file name is empty"},
        UsageCase{"run --length 0.5 --trace ''", "LC_ALL=C", "--trace: the file name is empty"},
        UsageCase{"converge --length 0.5 --table ''", "LC_ALL=C", "--table: the file name is empty"},
        UsageCase{"study --vary bend=0.1,0.2 --table ''", "LC_ALL=C", "--table: the file name is empty"},
        UsageCase{"rerun ''", "LC_ALL=C", "record: the file name is empty"},
        // two outputs of one command in one file, or an output that replaces an input
        UsageCase{"run --length 0.3 --table r.json", "LC_ALL=C",
                  "--table and the record of --table are one file, 'r.json'"},
        UsageCase{"sweep --table s.json", "LC_ALL=C", "--table and the record of --table are one file, 's.json'"},
        UsageCase{"study --vary bend=0.1 --table s.json", "LC_ALL=C", "--table and the record of --table are one file"},
        UsageCase{"converge --length 0.3 --table c.json", "LC_ALL=C", "--table and the record of --table are one"},
        UsageCase{"run --length 0.3 --table t.csv --trace ./t.csv", "LC_ALL=C", "--table and --trace are one file"},
        UsageCase{"sweep -o x.csv --table x.csv", "LC_ALL=C", "--output and --table are one file, 'x.csv'"},
        UsageCase{"merge a.csv a.csv b.csv", "LC_ALL=C", "merge: the merged table and the shard a.csv are one file"},
        UsageCase{"study --vary bend=0.1,0.2,0.1 --table t.csv", "LC_ALL=C", "bend: 0.1 is given twice"},
        UsageCase{"run --length 0.3 --weight -5", "LC_ALL=C", "--weight must be at least 0 kg"},
        UsageCase{"run --length 0.3 --dissip -1e9", "LC_ALL=C", "--dissip must be at least 0 Pa s"},
        UsageCase{"frobnicate", "LC_ALL=C", "frobnicate"},
        UsageCase{"run --len 0.3", "LC_ALL=C", "unknown option '--len' for run; did you mean '--length'?"},
        UsageCase{"sweep --table t.csv --frm 0.3", "LC_ALL=C", "did you mean '--from'?"},
        UsageCase{"run --length 0.3 --zzzzzzzz", "LC_ALL=C", "unknown option '--zzzzzzzz' for run (ringjump-cli help"},
        UsageCase{"run --length 0.3 --mode 7", "LC_ALL=C", "--mode must be load, disforce, 0 or 1"}));

// The help as a user of GNU tools reads it: a bare call lists the commands,
// `help COMMAND` is the command's --help, options show their value's name
// without the checks' tags, and every help ends with the exit statuses.
TEST(Help, ReadsAsGnuUsersExpect) {
  const auto bare = RunCli("");
  EXPECT_EQ(bare.code, 2);
  EXPECT_NE(bare.err.find("Usage: ringjump-cli COMMAND [OPTIONS]"), std::string::npos) << bare.err;
  for (const char* command : {"trace", "sweep", "run", "study", "merge", "rerun", "converge", "validate", "fit"})
    EXPECT_NE(bare.err.find(std::string("\n  ") + command + " "), std::string::npos) << command;

  const auto help = RunCli("help run"), dashed = RunCli("run --help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, dashed.out);
  EXPECT_NE(help.out.find("--length NUM REQUIRED"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Exit status: 0 done;"), std::string::npos);
  EXPECT_EQ(RunCli("help").out, RunCli("--help").out);
  // Lists show their defaults, in the list's own separator.
  EXPECT_NE(RunCli("converge --help")
                .out.find("--dt LIST                   time steps in s, separated by commas "
                          "(default 2E-6,1E-6,5E-7)"),
            std::string::npos);
  // A value's name keeps its own colons.
  EXPECT_NE(RunCli("fit --help").out.find("--measured COLUMN[:SIGMA] REQUIRED"), std::string::npos);
  EXPECT_NE(RunCli("fit --help").out.find("--free NAME=LO:HI"), std::string::npos);
  for (const char* command : {"run", "plot", "study", "fit"}) {
    const std::string text = RunCli(std::string(command) + " --help").out;
    for (const char* tag : {":INT", ":FLOAT", "in [", ":OUT", "TEXT:"})
      EXPECT_EQ(text.find(tag), std::string::npos) << command << " shows " << tag << "\n" << text;
  }
}

#ifndef _WIN32
struct OutputCase {
  const char* args;
  const char* shell;  // how the program's stdout is spoiled; CMD stands for the program with its arguments
  const char* message;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << "'" << c.args << "': " << c.message; }

class LostOutput : public testing::TestWithParam<OutputCase> {};

// The commands whose output is the result must not end well when it is lost.
TEST_P(LostOutput, IsReportedWithStatusOne) {
  std::string script = GetParam().shell;
  script.replace(script.find("CMD"), 3, std::string("\"$CLI\" ") + GetParam().args + " 2>\"$ERR\"");
  const auto r = test::RunScript(script);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, std::string("ringjump-cli: Cannot write standard output: ") + GetParam().message + "\n");
}

constexpr const char* kFull = "CMD >/dev/full; echo $? >\"$STATUS\"";
constexpr const char* kClosed = "CMD >&-; echo $? >\"$STATUS\"";
constexpr const char* kReaderGone = "trap \"\" PIPE; { CMD; echo $? >\"$STATUS\"; } | true";
constexpr const char* kSizeLimit = "ulimit -f 1; CMD >\"$ERR.out\"; echo $? >\"$STATUS\"; rm -f \"$ERR.out\"";

// The trace stops at its first failed write: the error is its one line.
INSTANTIATE_TEST_SUITE_P(Cases, LostOutput,
                         testing::Values(OutputCase{"trace --every 1", kFull, "No space left on device"},
                                         OutputCase{"trace --every 1", kClosed, "Bad file descriptor"},
                                         OutputCase{"trace --every 1", kReaderGone, "Broken pipe"},
                                         OutputCase{"trace --every 1", kSizeLimit, "File too large"},
                                         OutputCase{"--version", kFull, "No space left on device"},
                                         OutputCase{"trace --help", kClosed, "Bad file descriptor"}));

// Whole runs, so apart from the quick cases.
INSTANTIATE_TEST_SUITE_P(RunCases, LostOutput,
                         testing::Values(OutputCase{"run --length 0.5", kFull, "No space left on device"},
                                         OutputCase{"run --length 0.5", kClosed, "Bad file descriptor"},
                                         OutputCase{"run --length 0.5", kReaderGone, "Broken pipe"}));
#endif

// The rows the trace command must print, computed on the model directly.
std::string ExpectedTrace(TParameters p, bool load, bool settle, int steps, int every, const char* sep) {
  TModel m;
  ResetModel(m, p);
  if (load) ToggleLoad(m);
  if (settle) ToggleStartPosForce(m);
  std::string text = "time\theight\tvel\test\n";
  for (int k = 1; k <= steps; ++k) {
    StepModel(m);
    if (k % every) continue;
    ComputeHeight(m);
    ComputeCenterVel(m);
    ComputeApexEstimate(m);
    text += FormatGeneral(m.SimTime, sep) + "\t" + FormatGeneral(m.Height, sep) + "\t" +
            FormatGeneral(m.CenterVel, sep) + "\t" + FormatGeneral(m.ApexEstimate, sep) + "\n";
  }
  return text;
}

TEST(Trace, PrintsTheModelsRowsInTheUsersLocale) {
  const auto point = RunCli("trace --length 0.3 --weight 0.2 --load --settle --steps 3000 --every 1000");
  EXPECT_EQ(point.code, 0) << point.err;
  EXPECT_EQ(point.out, ExpectedTrace({0.3, 0.2, 0.00165, 3900}, true, true, 3000, 1000, "."));
  EXPECT_EQ(Lines(point.out).size(), 4u);

  const auto comma =
      RunCli("trace --length 0,3 --weight 0,2 --load --settle --steps 3000 --every 1000", "LC_ALL=de_DE.UTF-8");
  EXPECT_EQ(comma.code, 0) << comma.err;
  EXPECT_EQ(comma.out, ExpectedTrace({0.3, 0.2, 0.00165, 3900}, true, true, 3000, 1000, ","));
  // LC_NUMERIC decides when LC_ALL is unset, and LC_ALL wins over it.
  EXPECT_EQ(RunCli("trace --length 0,3 --steps 0", "LC_NUMERIC=fr_FR.UTF-8 LANG=en_US.UTF-8").code, 0);
  EXPECT_EQ(RunCli("trace --length 0,3 --steps 0", "LC_ALL=en_US.UTF-8 LC_NUMERIC=fr_FR.UTF-8").code, 2);
}

TEST(Trace, DefaultsAreTheWindowDefaults) {
  const auto r = RunCli("trace --steps 2000");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, ExpectedTrace({0.255, 0.12, 0.00165, 3900}, false, false, 2000, 1000, "."));
}

TEST(Trace, FaultAfterRowsReportsTimeAndStatusOne) {
  const auto r = RunCli("trace --load --dissip 1e9 --steps 100000 --every 10");
  EXPECT_EQ(r.code, 1);
  const auto rows = Lines(r.out);
  ASSERT_EQ(rows.size(), 4u);  // header and three rows before the motion blows up
  EXPECT_EQ(rows[3].substr(0, 5), "3E-5\t");
  // The blow-up overflows first; its NaNs come later in the same step.
  EXPECT_EQ(r.err, "ringjump-cli: Floating point overflow at simulated time 3.6E-5 s\n");
  EXPECT_EQ(RunCli("trace --length 0.05 --dissip 5000 --steps 1000 --every 100").err,
            "ringjump-cli: Floating point overflow at simulated time 0.000142 s\n");

  const auto first = RunCli("trace --load --weight 1e308 --steps 5");
  EXPECT_EQ(first.code, 1);
  EXPECT_EQ(first.out, "time\theight\tvel\test\n");
  EXPECT_NE(first.err.find("at simulated time 0 s"), std::string::npos) << first.err;
}

// At the model's own resolution the guard lets every ring run; one whose
// step does not hold, or that folds, is still told of, with its time, and
// its rows go out as stepped.
TEST(Trace, ARunawayIsWarnedOfWithItsTime) {
  const struct {
    const char* args;
    const char* warning;  // none when empty
  } cases[] = {
      {"trace --steps 20000", ""},
      {"trace --disforce --settle --steps 20000", ""},
      {"trace --bend 100 --steps 20000",
       "ringjump-cli: warning: the ring's energy grew beyond what its forces can put in at simulated time 0.001"},
      {"trace --load --disforce --weight 500 --steps 20000",
       "ringjump-cli: warning: the ring folded over at simulated time 0.003"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.code, 0) << c.args;
    EXPECT_EQ(Lines(r.out).size(), 21u) << c.args;
    if (*c.warning == 0) {
      EXPECT_EQ(r.err, "") << c.args;
    } else {
      EXPECT_TRUE(r.err.starts_with(c.warning)) << c.args << "\n" << r.err;
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;  // once
    }
  }
}

}  // namespace
}  // namespace ringjump
