// ringjump: the window.
#include <QApplication>

#include "form1.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // Before any file is opened: 1.txt must not land on a closed descriptor,
  // and a file size limit must end the sweep with an error, not the program.
  ringjump::OpenMissingStandardDescriptors();
  ringjump::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ringjump"));
  // Lets Wayland desktops match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(RINGJUMP_APP_ID));
  ringjump::TForm1 form;
  form.show();
  return QApplication::exec();
}
