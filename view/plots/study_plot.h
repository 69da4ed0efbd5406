#pragma once
// The study plot: one numeric column of a study's runs over the parameters
// it varied.
//
// - One axis: the column against it, a curve with points.
// - Two axes: a heat map over both (the first across, the second up) with
//   contour lines at a handful of round levels. With `curves`, or when an
//   axis has only one or two values (too few for a map), a family of curves
//   instead: the column against the first axis, one curve per value of the
//   second (or, when only the first axis has so few values, the other way
//   round), named in the legend.
//
// The map's cells sit one per value, in ascending order. An axis whose
// values are evenly spaced has its ticks at round values where they fall
// between the cells, and so has an axis evenly spaced in the logarithm (a
// log range), at 1, 2, 5 times powers of ten; any other axis has a tick at
// each cell (or every few cells), labelled with its value. The curves take
// a logarithmic axis for values evenly spaced in the logarithm.
//
// Runs whose status is not ok are crossed at their place (at the foot of
// the axes where the column has no value), and a note under the plot lists
// them and says how many runs have no row in the table.

#include <QString>
#include <string>

#include "formats/plot_data.h"

class QCustomPlot;

namespace ringjump {

// The dynamic property of a contour line that holds its level, in the
// column's unit.
inline constexpr const char* kContourLevelProperty = "ringjumpContourLevel";

// The dynamic property of the cross on a run that is not ok: the run's
// index in the plan.
inline constexpr const char* kStudyRunProperty = "ringjumpStudyRun";

// Draws `column` of `study`, as the file's comment says, on a plot set up
// by SetUpPlot and not drawn on yet. Throws std::invalid_argument when the
// study does not vary one or two parameters or has no such numeric column.
void PlotStudy(QCustomPlot& plot, const TStudyData& study, const std::string& column, bool curves);

// A column's title with its unit: "apex_sim_m: simulated apex (m)".
QString StudyColumnTitle(const std::string& column);

}  // namespace ringjump
