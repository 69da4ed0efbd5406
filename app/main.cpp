// ringjump: the window.
#include <QApplication>

#include "form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ringjump"));
  ringjump::TForm1 form;
  form.show();
  return QApplication::exec();
}
