#pragma once
// Numbers as text, with the decimal separator passed in (the caller asks the
// user's locale for it). No locale state of the C library is read.

#include <optional>
#include <string>
#include <string_view>

namespace ringjump {

// The general number format: at most 15 significant digits, rounded, no
// trailing zeros, no grouping; fixed notation when the rounded magnitude is
// in [0.0001, 1e15), otherwise "1.5E-5" / "1E15". Zero of either sign is "0";
// a NaN is "NaN" and the infinities "Inf" and "-Inf".
std::string FormatGeneral(double v, std::string_view decimalSeparator);

// v rounded to `digits` significant digits, in the general format; empty for
// a NaN (a value a report leaves out).
std::string FormatSignificant(double v, int digits, std::string_view decimalSeparator);

// The status-label value: v rounded to four decimals (v * 10000 to the nearest
// 64-bit integer, ties to even), in the general format; never "-0". Throws
// ArithmeticError when v * 10000 does not fit a 64-bit integer.
std::string FormatShown(double v, std::string_view decimalSeparator);

// Why a text did not convert: it is no decimal number, or its value lies
// beyond the range of a double (it overflows, or underflows to zero).
enum class TDecimalFault { NotANumber, OutOfRange };

// A text read as a decimal number: the value, or why there is none.
struct TDecimalReading {
  std::optional<double> value;
  TDecimalFault fault = TDecimalFault::NotANumber;  // when value is empty
};

// A plain decimal number with the given separator: optional sign, digits with
// at most one separator, optional exponent ("1,5E-5"); surrounding blanks are
// ignored. No group separators, no "inf" or "nan".
TDecimalReading ReadDecimal(std::string_view text, std::string_view decimalSeparator);

// ReadDecimal's value: empty when the text is not such a number or its value
// is out of the range of a double.
std::optional<double> ParseDecimal(std::string_view text, std::string_view decimalSeparator);

// A value as it comes back from an entry: written with 15 significant digits
// and read again.
double ThroughEntry(double v);

// text as a message quotes it: whole when short, else its first `most`
// bytes (never a UTF-8 sequence cut in two) and how long it was, so that a
// field of megabytes does not flood the message.
std::string BoundedExcerpt(std::string_view text, std::size_t most = 200);

// 'text', quoted for a message (a bounded excerpt of it).
std::string Quoted(std::string_view text);

// The error text for an entry that does not convert.
std::string NotAFloatMessage(std::string_view text);

// The error text for a number beyond the range of a double: "'1e400' is out of range".
std::string OutOfRangeMessage(std::string_view text);

}  // namespace ringjump
