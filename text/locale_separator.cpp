#include "locale_separator.h"

#include <QLocale>

namespace ringjump {

// QLocale() follows the system locale unless a program set another default
// (tests of the window do), so every text of the tool agrees with it.
std::string UserDecimalSeparator() { return QLocale().decimalPoint().toStdString(); }

}  // namespace ringjump
