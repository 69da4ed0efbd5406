#pragma once
// The numbers in the window's entries.

#include <stdexcept>

#include <QString>

namespace ringjump {

// An entry's text is not a plain decimal number in the user's locale.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value of an entry's text, written with the user's decimal separator;
// throws ConversionError naming the text otherwise.
double EntryToDouble(const QString& text);

// The message for an entry whose text did not convert: the entry's
// caption, the sentence of ConversionError and the separator the user's
// locale expects, as in "Length: '0,3' is not a valid floating point
// value; the decimal separator is '.'".
QString EntryRefusedText(const QString& caption, const QString& text);

// The text an entry shows for v, in the user's locale.
QString DoubleToEntry(double v);

// A length as a person writes it, in the user's locale: ten significant
// digits, so that a sweep's 0.820000000000001 (what its running subtraction
// leaves where 0.82 is meant) reads 0.82. For messages, not for entries.
QString LengthAsWritten(double length);

}  // namespace ringjump
