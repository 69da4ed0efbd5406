#pragma once
// Asked before a plot is saved: how large (the size on screen, scaled for a
// PNG, or a physical size for a paper) or, for its data, which layout.

#include <QDialog>
#include <QSize>

#include "view/plots/plot_export.h"

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

namespace ringjump {

class TExportDialog : public QDialog {
 public:
  // For a plot of `screen` logical pixels saved as `format`.
  TExportDialog(TPlotFormat format, QSize screen, QWidget* parent = nullptr);

  // The size chosen; throws PlotExportError for a physical size or a
  // resolution out of range.
  TExportSize Size() const;
  // CSV: one column per curve instead of a line per point.
  bool Wide() const;

  // The choices, public so that tests set them as a user would.
  QRadioButton* ScreenSize = nullptr;  // as on screen (a PNG times Scale)
  QSpinBox* Scale = nullptr;           // PNG only
  QRadioButton* PhysicalSize = nullptr;
  QDoubleSpinBox* PhysicalWidth = nullptr;
  QDoubleSpinBox* PhysicalHeight = nullptr;
  QComboBox* Unit = nullptr;  // "in" or "cm"
  QSpinBox* Dpi = nullptr;    // PNG only
  QRadioButton* LongLayout = nullptr;
  QRadioButton* WideLayout = nullptr;

 private:
  QSize screen_;
};

}  // namespace ringjump
