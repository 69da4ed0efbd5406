#pragma once
// A study's plan as a TOML file: the table it writes, the parameters it
// fixes and the axes it varies, in their order.
//
//   table = "bend-length.csv"
//   jobs = 2                         # optional; default every core
//   [set]
//   weight = 500
//   mode = "disforce"                # or "load"
//   nodes = 40
//   load = false                     # the toggles a run starts with
//   [[vary]]
//   name = "length"
//   values = "1.195:0.32:-0.025"     # as on the command line (a point decimal)
//   [[vary]]
//   name = "bend"
//   values = [0.05, 0.1, 0.2]
//
// or, instead of [[vary]], runs at given points or a sampled design:
//
//   points = [{bend = 0.1, dissip = 300}, {bend = 0.12, dissip = 450}]
//
//   [sample]
//   design = "lhs:64"                # or "sobol:N"
//   seed = 7                         # a Latin hypercube's
//   ranges = ["bend=0.1:0.18", "dissip=300:800:log"]

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "study/plan.h"

namespace ringjump {

struct TPlanFile {
  TStudyPlan Plan;
  std::string Table;  // empty when the file names none
  std::optional<unsigned> Jobs;
};

// Reads a plan file. Throws PlanError "FILE:LINE: what" for a file that does
// not read, is no TOML, or holds a plan that cannot be run.
TPlanFile ReadPlanFile(const std::filesystem::path& file);

// The same from the file's text, read already (file names it).
TPlanFile ParsePlanFile(const std::filesystem::path& file, std::string_view text);

}  // namespace ringjump
