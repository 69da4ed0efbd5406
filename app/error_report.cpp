#include "error_report.h"

#include <utility>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

namespace ringjump {

namespace {

// The window that owns the box: the active one, or the main window while it
// is still being created and not yet shown.
QWidget* BoxParent() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

// One message box, shown without blocking and reused: errors in quick
// succession update the open box instead of stacking new ones, and the
// window stays usable while it is open.
QPointer<QMessageBox>& TheBox() {
  static QPointer<QMessageBox> box;
  return box;
}

void ShowMessageBox(const QString& text) {
  QPointer<QMessageBox>& box = TheBox();
  if (!box) {
    box =
        new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok, BoxParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
  } else if (box->text() != text) {
    box->setText(text);
  }
  box->show();
  box->raise();
}

TErrorReport& InstalledReport() {
  static TErrorReport report = ShowMessageBox;
  return report;
}

}  // namespace

TErrorReport SetErrorReport(TErrorReport report) {
  if (!report) report = ShowMessageBox;
  return std::exchange(InstalledReport(), std::move(report));
}

void ReportError(const QString& text) { InstalledReport()(text); }

void WithdrawError(const QString& text) {
  if (QPointer<QMessageBox>& box = TheBox(); box && box->text() == text) box->close();
}

}  // namespace ringjump
