// What the window does: the start-up, the reset, the buttons, the scroll
// bars and the timer tick.
#include "form1.h"
#include "study/parameters.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <optional>

#include <utility>

#include "entry_conversion.h"
#include "error_report.h"
#include "focus_scroll_bar.h"
#include "model/ring.h"
#include "scene_image.h"
#include "text/locale_separator.h"
#include "text/number_text.h"

namespace ringjump {

QString FaultAdvice(const TModel& m) {
  if (!(m.RingLength > 0)) return QStringLiteral("A ring needs a positive Length.");
  if (!(m.AttachedLoad + m.NodeMass > 0))
    return QStringLiteral(
        "The load attached has a negative Weight that cancels the top node's mass: take it off "
        "with \"weight\", or attach a positive one.");
  QString advice = QStringLiteral("The window steps the ring at a fixed time step of 1 \u00b5s.");
  double limit = 0;
  try {
    limit = StableTimeStep(m, ResolutionInUse(m));
    if (limit < ResolutionInUse(m).TimeStep)
      advice += QStringLiteral(
                    " For Length %1 m, BendCoeff %2 N\u00b7m and Dissip %3 Pa\u00b7s the step holds "
                    "only up to %4 \u00b5s.")
                    .arg(DoubleToEntry(m.RingLength), DoubleToEntry(m.BendCoeff), DoubleToEntry(m.Dissip),
                         QString::fromStdString(FormatSignificant(limit * 1e6, 3, UserDecimalSeparator())));
  } catch (const ArithmeticError&) {
    // No limit to name: the general advice stands.
  }
  advice += QStringLiteral(
      " A ring goes unstable when BendCoeff or Dissip is large for its Length (a short ring has short, stiff "
      "segments): a smaller BendCoeff or Dissip, or a longer Length, usually helps; then Reset + Picture.");
  // The headless runs take steps down to kMinTimeStep.
  if (limit >= kMinTimeStep && limit < ResolutionInUse(m).TimeStep)
    advice += QStringLiteral(" A shorter time step is available headless: ringjump-cli run --dt.");
  return advice;
}

// Start-up: size the scene to the image, reset from the entries and draw.
// Qt widgets paint double-buffered already, so redraws at the timer's rate
// do not flicker.
void TForm1::FormCreate() {
  Scene->Canvas() = QImage(Scene->size(), QImage::Format_RGB32);
  Scene->Canvas().fill(Qt::white);
  View.ImageWidth = Scene->width();
  View.ImageHeight = Scene->height();
  View.BottomMargin = 20;
  ResetFromEntries();
  DrawScene();
}

// Stopped state: timer off, the button offers "Start".
void TForm1::StopTimer() {
  RunTimer->stop();
  TimerRunning = false;
  StartButton->setText(QStringLiteral("Start"));
  emit runStopped();
}

void TForm1::ResetFromEntries() {
  StopTimer();
  // The reset switches the settling damping off even when an entry fails.
  const auto showSwitches = qScopeGuard([this] { SyncToggles(); });
  ResetModel(Model, [this](TParameter which) {
    switch (which) {
      case TParameter::RingLength: return EntryValue(LengthEntry, Label3);
      case TParameter::LoadMass: return EntryValue(WeightEntry, Label4);
      case TParameter::BendCoeff: return EntryValue(BendEntry, Label5);
      case TParameter::Dissip: return EntryValue(DissipEntry, Label6);
    }
    return 0.0;
  });
  MarkEntriesApplied();
  emit modelReset();
  View.ViewOffsetX = ViewOffsetXFromBar(ViewSidewaysBar->value(), ViewSidewaysBar->maximum());
  View.ViewOffsetY = ViewOffsetYFromBar(ViewDownBar->value(), ViewDownBar->maximum());
  DrawScene();
}

// An entry's value; one that does not convert is marked, and its error
// names the entry by its caption.
double TForm1::EntryValue(QLineEdit* entry, const QLabel* caption) {
  try {
    return EntryToDouble(entry->text());
  } catch (const ConversionError&) {
    QLineEdit* const before = refusedEntry_;
    refusedEntry_ = entry;
    if (before && before != entry) ShowEntryState(before);
    ShowEntryState(entry);
    entryError_ = EntryRefusedText(caption->text(), entry->text());
    throw ConversionError(entryError_.toStdString());
  }
}

// The entries now hold what the model has: no entry is refused or pending,
// and the error about an entry, if still shown, has been put right.
void TForm1::MarkEntriesApplied() {
  refusedEntry_ = nullptr;
  for (QLineEdit* entry : {LengthEntry, WeightEntry, BendEntry, DissipEntry}) {
    appliedTexts_[entry] = entry->text();
    ShowEntryState(entry);
  }
  if (!entryError_.isEmpty()) WithdrawError(std::exchange(entryError_, QString()));
}

bool TForm1::EntryApplied(const QLineEdit* entry) const { return appliedTexts_.value(entry) == entry->text(); }

// Why the number in an entry cannot describe a ring (a length of 0, a
// negative weight), as the parameter's check says it; empty when it can, or
// when the text is no number (which the reset says).
QString TForm1::EntryValueRefused(const QLineEdit* entry) const {
  const TParam p = entry == LengthEntry   ? TParam::Length
                   : entry == WeightEntry ? TParam::Weight
                   : entry == BendEntry   ? TParam::Bend
                                          : TParam::Dissip;
  try {
    CheckValue(p, EntryToDouble(entry->text()));
  } catch (const ConversionError&) {
    return {};
  } catch (const PlanError& e) {
    return QString::fromStdString(e.what()) + QStringLiteral(": no ring has it");
  }
  return {};
}

// A refused entry is tinted red, an edited one not yet applied yellow; the
// tooltip says why.
void TForm1::ShowEntryState(QLineEdit* entry) {
  QPalette look = palette();
  QString tip;
  if (entry == refusedEntry_ && !EntryApplied(entry)) {
    look.setColor(QPalette::Base, QColor(255, 215, 215));
    tip = QStringLiteral("Not a number: fix it and press Enter or Reset + Picture");
  } else if (const QString why = EntryValueRefused(entry); !why.isEmpty()) {
    // A number that cannot describe a ring, said before it is applied.
    look.setColor(QPalette::Base, QColor(255, 215, 215));
    tip = why;
  } else if (!EntryApplied(entry)) {
    look.setColor(QPalette::Base, QColor(255, 246, 190));
    tip = QStringLiteral("Edited: Enter or Reset + Picture applies it");
  }
  entry->setPalette(look);
  entry->setToolTip(tip);
}

// The view follows a ring that has jumped above it.
void TForm1::DrawScene() {
  // Asked first, so a picture finished before a failing label still shows.
  Scene->update();
  ::ringjump::DrawScene(Model, ShownView(), Scene->Canvas(),
                        [this](TStatusLabel which, const std::string& text) { ShowStatus(which, text); });
}

// The view as drawn: following a ring above it. The vertical bar's thumb
// stands where that view is; the bar's position stays the user's.
TViewState TForm1::ShownView() {
  const TViewState shown = FollowedView(Model, View);
  if (shown.ViewOffsetY == View.ViewOffsetY) {
    ViewDownBar->SetShownValue(std::nullopt);
  } else {
    const double position = ViewDownBar->maximum() * (1 - shown.ViewOffsetY / PixelsPerMeter);
    ViewDownBar->SetShownValue(static_cast<int>(std::lround(std::fmax(-1.0, position))));
  }
  return shown;
}

// The picture again, labels untouched: after the view changed size or a
// toggle changed what it shows. A ring that cannot be drawn was reported
// when it was first drawn; the picture then keeps what was drawn of it.
void TForm1::RedrawPicture() {
  Scene->update();
  try {
    DrawScenePicture(Model, ShownView(), Scene->Canvas());
  } catch (const ArithmeticError&) {
  }
}

// Writes a status text into its label, which fits itself to the text.
void TForm1::ShowStatus(TStatusLabel which, const std::string& text) {
  QLabel* label = nullptr;
  switch (which) {
    case TStatusLabel::Time: label = TimeLabel; break;
    case TStatusLabel::Height: label = HeightLabel; break;
    case TStatusLabel::Vel: label = VelLabel; break;
    case TStatusLabel::Est: label = EstimateLabel; break;
  }
  label->setText(QString::fromStdString(text));
  label->adjustSize();
}

// "Reset + Picture".
void TForm1::Button1Click() {
  ResetFromEntries();
  DrawScene();
}

// "1 Step + Picture".
void TForm1::Button2Click() {
  StepModel(Model);
  DrawScene();
  emit modelAdvanced();
}

// "MoreSteps + Picture".
void TForm1::Button3Click() {
  StepBatch(Model);
  DrawScene();
  emit modelAdvanced();
}

// "Start" / "Stop": the caption names the next action. The first batch
// runs at the first tick.
void TForm1::Button4Click() {
  if (TimerRunning) {
    StopTimer();
  } else {
    RunTimer->start();
    TimerRunning = true;
    StartButton->setText(QStringLiteral("Stop"));
  }
}

// "weight", "starting position force" and "DisForce" change the model;
// their effect on the ring shows from the next step on. Each button then
// shows its switch as the model has it, whatever its own click made of its
// look; the weight and the DisForce appear or vanish in the picture at once.
void TForm1::Button5Click() {
  ToggleLoad(Model);
  SyncToggles();
  RedrawPicture();
}
void TForm1::Button6Click() {
  ToggleStartPosForce(Model);
  SyncToggles();
}
void TForm1::Button8Click() {
  ToggleDisForce(Model);
  SyncToggles();
  RedrawPicture();
}

void TForm1::SyncToggles() {
  // A load counts as attached exactly when ToggleLoad would take it off.
  LoadButton->setChecked(!(Model.AttachedLoad <= LoadOffThreshold));
  SettleButton->setChecked(Model.StartPosForceOn);
  DisForceButton->setChecked(Model.DisForceOn);
  // Most styles draw a checked button only a shade darker: a switched-on
  // toggle gets a coloured face and a bold caption as well.
  for (QPushButton* toggle : {LoadButton, SettleButton, DisForceButton}) {
    QPalette look = palette();
    if (toggle->isChecked()) {
      look.setColor(QPalette::Button, QColor(255, 196, 70));
      look.setColor(QPalette::ButtonText, Qt::black);
    }
    toggle->setPalette(look);
    QFont font = this->font();
    font.setBold(toggle->isChecked());
    FitCaptionFont(*toggle, font);
  }
}

// Moves the scene down by up to a metre.
void TForm1::ScrollBar1Change() {
  View.ViewOffsetY = ViewOffsetYFromBar(ViewDownBar->value(), ViewDownBar->maximum());
  DrawScene();
}

// Moves the scene sideways by up to half a metre.
void TForm1::ScrollBar2Change() {
  View.ViewOffsetX = ViewOffsetXFromBar(ViewSidewaysBar->value(), ViewSidewaysBar->maximum());
  DrawScene();
}

// One tick while running: 0.5 ms of simulated time, then the picture. A
// failing tick stops the timer, so its error is shown once and not again
// at every following tick.
void TForm1::Timer1Timer() {
  try {
    StepBatch(Model);
    DrawScene();
    emit modelAdvanced();
  } catch (...) {
    StopTimer();
    throw;
  }
}

}  // namespace ringjump
