#pragma once
// Measurements beside the model: measured points with error bars on any
// plot's axes (a sweep's panel, a study's curves), and the plot of a fit's
// table: the measurements, the model at the best point as a curve over a
// fine grid of the varied parameter, and a panel of residuals under it.

#include <QString>
#include <cstddef>

#include "formats/plot_data.h"

class QCustomPlot;
class QCPAxis;
class QCPGraph;

namespace ringjump {

// The measurements as black-edged points with their error bars (where they
// have sigmas), named `label` in the legend. Returns their graph.
QCPGraph* AddMeasuredPoints(QCustomPlot& plot, QCPAxis* across, QCPAxis* up, const TMeasuredPoints& points,
                            const QString& label);

// The legend's name of measurements from `file`: "m.csv (measured)", with
// the column's title after it when the file has `sets` columns (> 1).
QString MeasuredLabel(const QString& file, const TMeasuredPoints& points, std::size_t sets);

// Draws a fit's table on a plot set up by SetUpPlot and not drawn on yet.
void PlotFit(QCustomPlot& plot, const TFitPlotData& fit);

}  // namespace ringjump
