// merge: the tables of a study's shards joined into the study's table.
#include <cstdio>
#include <memory>

#include "command.h"
#include "options.h"
#include "output.h"
#include "study.h"

namespace ringjump::cli {

TCommand AddMergeCommand(CLI::App& app, const TProgram& program) {
  const auto o = std::make_shared<TMergeOptions>();
  CLI::App* cmd =
      app.add_subcommand("merge", "Join the tables of a study's shards (study --shard) into the study's table");
  cmd->add_option("output", o->Output, "the study's table (CSV)")
      ->required()
      ->type_name("OUT.csv")
      ->check(NonEmptyPath());
  cmd->add_option("shards", o->Shards, "the shards' tables, their records beside them")
      ->required()
      ->type_name("SHARD.csv")
      ->check(NonEmptyPath());
  return {cmd, [o, &program] {
            // The merged table replaces none of the shards it is made of.
            std::vector<TFileRole> files = {{"the merged table", o->Output}, {"its record", RecordOf(o->Output)}};
            for (const std::string& shard : o->Shards) {
              files.push_back({"the shard " + shard, shard, true});
              files.push_back({"the record of the shard " + shard, RecordOf(shard), true});
            }
            if (const auto twice = OneFileTwice(files)) return UsageError(stderr, "merge: " + *twice);
            o->Command = program.CommandLine;
            return RunMerge(*o, stderr);
          }};
}

}  // namespace ringjump::cli
