#include "export_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <initializer_list>

namespace ringjump {

namespace {

// A physical side in inches or centimetres.
QDoubleSpinBox* SideBox(double inches, QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(0.2, 170);
  box->setDecimals(2);
  box->setSingleStep(0.5);
  box->setValue(inches);
  return box;
}

}  // namespace

TExportDialog::TExportDialog(TPlotFormat format, QSize screen, QWidget* parent) : QDialog(parent), screen_(screen) {
  setWindowTitle(QStringLiteral("Save plot"));
  auto* layout = new QVBoxLayout(this);
  const bool png = format == TPlotFormat::Png;
  if (format == TPlotFormat::Csv) {
    LongLayout = new QRadioButton(QStringLiteral("a line per point: curve, x, value"), this);
    WideLayout = new QRadioButton(QStringLiteral("wide: a column per curve, units in the header"), this);
    WideLayout->setChecked(true);
    layout->addWidget(new QLabel(QStringLiteral("Layout of the data:"), this));
    layout->addWidget(WideLayout);
    layout->addWidget(LongLayout);
  } else {
    ScreenSize = new QRadioButton(
        QStringLiteral("as on screen, %1 \u00d7 %2 px%3").arg(screen.width()).arg(screen.height()).arg(png ? "," : ""),
        this);
    ScreenSize->setChecked(true);
    auto* screenRow = new QHBoxLayout;
    screenRow->addWidget(ScreenSize);
    if (png) {
      // Twice the screen's pixels: sharp on a high-resolution display or a slide.
      Scale = new QSpinBox(this);
      Scale->setRange(1, 8);
      Scale->setValue(2);
      Scale->setSuffix(QStringLiteral(" \u00d7 its pixels"));
      screenRow->addWidget(Scale);
    }
    screenRow->addStretch();
    layout->addLayout(screenRow);

    PhysicalSize = new QRadioButton(QStringLiteral("a physical size, for a paper:"), this);
    layout->addWidget(PhysicalSize);
    auto* form = new QFormLayout;
    PhysicalWidth = SideBox(3.5, this);
    PhysicalHeight = SideBox(2.5, this);
    Unit = new QComboBox(this);
    Unit->addItems({QStringLiteral("in"), QStringLiteral("cm")});
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(PhysicalWidth);
    sizeRow->addWidget(new QLabel(QStringLiteral("\u00d7"), this));
    sizeRow->addWidget(PhysicalHeight);
    sizeRow->addWidget(Unit);
    form->addRow(QStringLiteral("size"), sizeRow);
    if (png) {
      Dpi = new QSpinBox(this);
      Dpi->setRange(10, 2400);
      Dpi->setValue(300);
      Dpi->setSuffix(QStringLiteral(" dpi"));
      form->addRow(QStringLiteral("resolution"), Dpi);
    }
    layout->addLayout(form);
    // The fields of the size not chosen are off, so that none seems to count.
    const auto enableChosen = [this] {
      const bool physical = PhysicalSize->isChecked();
      for (QWidget* w : std::initializer_list<QWidget*>{PhysicalWidth, PhysicalHeight, Unit, Dpi})
        if (w) w->setEnabled(physical);
      if (Scale) Scale->setEnabled(!physical);
    };
    connect(PhysicalSize, &QRadioButton::toggled, this, enableChosen);
    enableChosen();
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

TExportSize TExportDialog::Size() const {
  if (!PhysicalSize || !PhysicalSize->isChecked())
    return {screen_.width(), screen_.height(), Scale ? static_cast<double>(Scale->value()) : 1.0};
  // Vector formats need no resolution; the value only bounds-checks.
  return PhysicalExportSize(PhysicalWidth->value(), PhysicalHeight->value(), Unit->currentIndex() == 1,
                            Dpi ? Dpi->value() : 96.0);
}

bool TExportDialog::Wide() const { return WideLayout && WideLayout->isChecked(); }

}  // namespace ringjump
