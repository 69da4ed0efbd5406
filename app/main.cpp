// ringjump: the window.
#include <QApplication>

#include <cstdio>
#include <string>

#include "form1.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // Before any file is opened: 1.txt must not land on a closed descriptor,
  // and a file size limit must end the sweep with an error, not the program.
  ringjump::OpenMissingStandardDescriptors();
  ringjump::IgnoreFileSizeSignal();
  // Qt would abort with advice about reinstalling; say what is missing.
  if (const std::string why = ringjump::NoDisplayReason(); !why.empty()) {
    std::fprintf(stderr, "ringjump: %s\n", why.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ringjump"));
  // Lets Wayland desktops match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(RINGJUMP_APP_ID));
  ringjump::TForm1 form;
  form.show();
  return QApplication::exec();
}
