#include "entry_conversion.h"

#include "text/locale_separator.h"
#include "text/number_text.h"

namespace ringjump {

double EntryToDouble(const QString& text) {
  const std::string utf8 = text.toStdString();
  const auto value = ParseDecimal(utf8, UserDecimalSeparator());
  if (!value) throw ConversionError(NotAFloatMessage(utf8));
  return *value;
}

QString EntryRefusedText(const QString& caption, const QString& text) {
  return caption + QStringLiteral(": ") + QString::fromStdString(NotAFloatMessage(text.toStdString())) +
         QStringLiteral("; the decimal separator is '") + QString::fromStdString(UserDecimalSeparator()) +
         QLatin1Char('\'');
}

QString DoubleToEntry(double v) { return QString::fromStdString(FormatGeneral(v, UserDecimalSeparator())); }

QString LengthAsWritten(double length) {
  return QString::fromStdString(FormatSignificant(length, 10, UserDecimalSeparator()));
}

}  // namespace ringjump
