// plot: results tables, time series or a study table drawn into a picture.
#include <cstdio>
#include <memory>
#include <string>

#include "command.h"
#include "output.h"
#include "plot.h"

namespace ringjump::cli {

TCommand AddPlotCommand(CLI::App& app, const TProgram& program) {
  if (!PlotsAvailable()) return {};
  const auto o = std::make_shared<TPlotOptions>();
  CLI::App* cmd = app.add_subcommand(
      "plot",
      "Draw tables, time series, studies and fits into pictures: results tables (sweep --table: apex and take-off "
      "speed against length, a curve set per file), "
      "time series (trace, run --trace) or a study table (study --table, its record beside it: a column against "
      "the one varied parameter, or a heat map with contours over two) or a fit's table (fit --table: the "
      "measurements, the model at the best fit over a fine grid of runs, the residuals) into a PNG, PDF or SVG "
      "file, chosen by its extension");
  cmd->add_option("inputs", o->Inputs,
                  "results tables or time series, not mixed, or one study table; - reads standard input")
      ->required()
      ->type_name("INPUT");
  cmd->add_option("-o,--output", o->Output, "the picture: .png, .pdf or .svg")->required()->type_name("OUT");
  cmd->add_flag("--energy", o->Energy, "plot the energies of one time series (run --trace) instead of its motion");
  cmd->add_option("--z", o->Column,
                  "the study table's column to show (default " + std::string(kDefaultStudyColumn) + ")")
      ->type_name("COLUMN");
  cmd->add_flag("--curves", o->Curves,
                "a study of two parameters as a curve per value of the second against the first, not a map "
                "(an axis of one or two values gives curves anyway)");
  cmd->add_option("--label", o->Labels, "the legend's name of an input, once per input in their order")
      ->type_name("NAME")
      ->expected(1)  // one name per --label, so that inputs may follow it
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--columns", o->Columns,
                  "the results tables' columns to draw against length, comma-separated (default "
                  "apex_estimate_m,apex_sim_m,liftoff_vel_m_s); a panel per unit")
      ->delimiter(',')
      ->type_name("COL,...");
  cmd->add_option("--xrange", o->XRange, "the x axis from LO to HI (either may be left out: 0.3:)")->type_name("LO:HI");
  cmd->add_option("--yrange", o->YRange, "the (upper) y axis from LO to HI (either may be left out)")
      ->type_name("LO:HI");
  cmd->add_option("--title", o->Title, "a title above the plot")->type_name("T");
  CLI::Option* width = cmd->add_option("--width", o->Width, "width in pixels (default 1200)")
                           ->check(CLI::Range(16, 16384))
                           ->type_name("W");
  CLI::Option* height = cmd->add_option("--height", o->Height, "height in pixels (default 800)")
                            ->check(CLI::Range(16, 16384))
                            ->type_name("H");
  CLI::Option* size = cmd->add_option("--size", o->Size,
                                      "the physical size, WxHin or WxHcm (3.5x2.5in): the PDF's page and the SVG's "
                                      "size, and the PNG's at --dpi")
                          ->type_name("WxH{in,cm}")
                          ->excludes(width)
                          ->excludes(height);
  cmd->add_option("--dpi", o->Dpi, "dots per inch of a PNG of --size (default 300)")
      ->check(CLI::Range(10, 2400))
      ->needs(size)
      ->type_name("N");
  cmd->add_option("--measured", o->Measured,
                  "a file of measurements (as fit reads them) drawn as points with error bars beside the curves: "
                  "each column named as a result column (apex_sim_m) in its panel, its sigma from a "
                  "<column>_sigma column; once per file")
      ->type_name("M.csv")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--font-size", o->FontSize, "the size of the text in points (titles a little larger)")
      ->check(CLI::Range(2.0, 72.0))
      ->type_name("PT");
  return {cmd, [o, &program] {
            // The picture replaces none of what it is drawn from.
            std::vector<TFileRole> files = {{"--output", o->Output}};
            for (const std::string& input : o->Inputs) files.push_back({"the input " + input, input, true});
            for (const std::string& m : o->Measured) files.push_back({"the measured file " + m, m, true});
            o->Jobs = program.Cpus;
            if (const auto twice = OneFileTwice(files)) return UsageError(stderr, "plot: " + *twice);
            return RunPlot(*o, program.Sep, stderr);
          }};
}

}  // namespace ringjump::cli
