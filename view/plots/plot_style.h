#pragma once
// The look every plot shares: antialiased curves, the user's number format
// on the axes, a legend, a title row, and one colour per input.

#include <QColor>
#include <QPen>
#include <QString>
#include <utility>

class QCPAxis;
class QFont;

class QCustomPlot;

namespace ringjump {

// Antialiasing, locale, legend in the top right corner, drag and zoom.
void SetUpPlot(QCustomPlot& plot);

// Moves the legend from the corner of the axes to a row of its own under
// them, where it covers no curve.
void LegendBelow(QCustomPlot& plot);

// Puts title above the axes (an empty title removes it).
void SetPlotTitle(QCustomPlot& plot, const QString& title);

// The colour of curve `index`, from a fixed palette of ten that repeats.
QColor CurveColor(int index);

// The pen of a curve of many points: one device pixel wide, which the raster
// engine draws antialiased on its fast path (a wider one costs a hundred
// times more on a curve of thousands of points, too much for a live plot).
QPen DenseCurvePen(const QColor& color, Qt::PenStyle style = Qt::SolidLine);

// Sets axis to the span [lo, hi] of its data with a little air, so that
// markers at the ends are whole: a span of one value gets a tenth of it on
// each side, and a span that is all at or above zero never shows negative
// values (lengths, speeds and heights of one run stay physical). No data
// (lo > hi) gives 0 to 1.
void FitAxisToData(QCPAxis* axis, double lo, double hi);

// The finite values of the graphs on `axis` (as keys or values), as lo, hi;
// lo > hi when there are none.
std::pair<double, double> DataSpan(QCustomPlot& plot, QCPAxis* axis);

// Widens the ranges of two value axes of one axis rect so that their zeros
// sit at the same height: a right-hand axis then never suggests a zero it
// does not have. Both ranges come to include zero. With `keepLeft`, only the
// right range moves, and only when the left one shows a zero.
void AlignZeros(QCPAxis* left, QCPAxis* right, bool keepLeft = false);

// Tick labels on axis in plain decimals, as many as the tick step needs
// ("0.000005", not "5e-06"), for axes whose span may be tiny.
void UsePlainTickLabels(QCPAxis* axis);

// text broken into lines at blanks so that no line is wider than `width`
// pixels in `font` (a word wider than that stays whole).
QString WrapText(const QString& text, const QFont& font, int width);

// Sets the size of every text the plot will draw (ticks, axis labels,
// legend, notes) to `points`; titles are a little larger. Call it before the
// plot is filled: what is added later takes the plot's font.
void SetPlotFontSize(QCustomPlot& plot, double points);

// Makes the plot's texts fit a plot of width x height pixels, laid out at
// that size: the title and the notes under the plot wrap at blanks, a legend
// below the axes takes as many columns as fit, an axis gets as many ticks
// as have room for their labels and its title wraps when longer than the
// axis. For small pictures, where they would be clipped or overlap.
void FitTextsToSize(QCustomPlot& plot, int width, int height);

// Keeps the plot's texts fitted to its layout whenever it is laid out (a
// resize, a replot): the title and the notes under the plot wrap at the
// plot's width, an axis title at its axis' length, so that neither is cut
// nor runs into a neighbouring panel's; an axis gets as many ticks as have
// room for their labels.
void KeepTextsFitted(QCustomPlot& plot);

// The wrapping of KeepTextsFitted once, for the layout the plot has now;
// true when a text changed (the layout is then out of date).
bool WrapTextsToLayout(QCustomPlot& plot);

// Lays the plot out again for its current texts and ranges (margins,
// ticks), without drawing and without signalling afterLayout.
void RelayOut(QCustomPlot& plot);

// The x shift (m) of a curve drawn beside others, subtracted again when its
// data is exported.
inline constexpr const char* kXShiftProperty = "ringjumpXShift";
// Likewise the y shift (m) of a curve drawn lower than it is.
inline constexpr const char* kYShiftProperty = "ringjumpYShift";

}  // namespace ringjump
