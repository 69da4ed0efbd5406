#pragma once
// Time series plots: the ring's motion (height, vel, est) of one or more
// series, or the energies of one run, against time with its phases marked.

#include <QString>
#include <utility>
#include <vector>

#include "formats/plot_data.h"

class QCustomPlot;

namespace ringjump {

using TLabelledSeries = std::pair<QString, TTimeSeries>;

// Height and est (m, left axis) and vel (m/s, right axis) of every series,
// each labelled in the legend with its name when there are several or when
// `labelled`. Replaces what the plot showed.
void PlotMotion(QCustomPlot& plot, const std::vector<TLabelledSeries>& series, bool labelled = false);

// The five energies (J, left axis; stretch and bending from their first
// sample), their total, and the height (m, right axis) of one series (its
// Energies must be recorded). Replaces what the plot showed.
void PlotEnergies(QCustomPlot& plot, const TTimeSeries& series);

// Removes every curve and mark.
void ClearSeriesPlot(QCustomPlot& plot);

}  // namespace ringjump
