#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "model/arith/fault.h"

namespace ringjump {

std::string FormatGeneral(double v, std::string_view decimalSeparator) {
  // Negative zero compares equal to 0.0, so it also leaves here and never prints as "-0".
  if (v == 0.0) return "0";
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";

  // %.15g picks fixed notation exactly when the exponent after rounding to
  // 15 digits lies in [-4, 15), and drops trailing zeros; to_chars does it
  // without the C locale.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  const std::string_view raw(buf, static_cast<std::size_t>(res.ptr - buf));

  const std::size_t e = raw.find('e');
  // Without an exponent e is npos, and substr then takes the whole text.
  const std::string_view mantissa = raw.substr(0, e);
  std::string out;
  for (char c : mantissa) {
    if (c == '.')
      out += decimalSeparator;
    else
      out += c;
  }
  if (e != std::string_view::npos) {
    // to_chars writes a sign and at least two exponent digits, so "1e+15" becomes "1E15" and
    // "1.5e-05" becomes "1.5E-5".
    std::string_view exponent = raw.substr(e + 1);
    out += 'E';
    if (exponent.front() == '-') out += '-';
    if (exponent.front() == '-' || exponent.front() == '+') exponent.remove_prefix(1);
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    out += exponent;
  }
  return out;
}

std::string FormatSignificant(double v, int digits, std::string_view decimalSeparator) {
  if (std::isnan(v)) return "";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  // Starts as v because from_chars leaves it untouched when rounding up passes the largest double.
  double rounded = v;
  // Reading back restores fixed notation: 1234.5 at 2 digits is written "1.2e+03", read as 1200
  // and shown as "1200".
  std::from_chars(buf, res.ptr, rounded);
  return FormatGeneral(rounded, decimalSeparator);
}

std::string FormatShown(double v, std::string_view decimalSeparator) {
  // For example, 1.23456 gives 12346 ticks and shows as 1.2346.
  const std::int64_t ticks = RoundToInt64(v * 10000);
  return FormatGeneral(static_cast<double>(ticks) / 10000, decimalSeparator);
}

TDecimalReading ReadDecimal(std::string_view text, std::string_view decimalSeparator) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

  // Rebuild the number with '.' so that from_chars reads it whatever the locale.
  std::string plain;
  std::size_t i = 0;
  auto isDigit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A leading '+' is dropped because from_chars does not accept one.
    if (text[i] == '-') plain += '-';
    ++i;
  }
  // Counts digits on both sides of the separator, so ".5" and "5." pass but a lone "." does not.
  int digits = 0;
  for (; isDigit(i); ++i, ++digits) plain += text[i];
  // Compared as a string, since a separator may take several bytes in UTF-8.
  if (!decimalSeparator.empty() && text.substr(i).starts_with(decimalSeparator)) {
    plain += '.';
    i += decimalSeparator.size();
    for (; isDigit(i); ++i, ++digits) plain += text[i];
  }
  if (digits == 0) return {};
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    if (!isDigit(i)) return {};
    for (; isDigit(i); ++i) plain += text[i];
  }
  // Leftover characters reject the whole text, such as "1.5" when the separator is ",".
  if (i != text.size()) return {};

  double value = 0.0;
  const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (res.ec == std::errc::result_out_of_range) return {std::nullopt, TDecimalFault::OutOfRange};
  if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return {};
  return {value};
}

std::optional<double> ParseDecimal(std::string_view text, std::string_view decimalSeparator) {
  return ReadDecimal(text, decimalSeparator).value;
}

// Needs a finite v that is still in range after rounding, because the result is dereferenced
// unchecked. 0.1 + 0.2 comes back as 0.3.
double ThroughEntry(double v) { return *ParseDecimal(FormatGeneral(v, "."), "."); }

std::string BoundedExcerpt(std::string_view text, std::size_t most) {
  if (text.size() <= most) return std::string(text);
  std::size_t cut = most;
  // Back to the start of a UTF-8 sequence: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  std::string excerpt(text.substr(0, cut));
  excerpt += "... (";
  excerpt += std::to_string(text.size());
  excerpt += " bytes)";
  return excerpt;
}

std::string Quoted(std::string_view text) {
  // Built by appending: GCC 12 warns wrongly about "'" + std::string(...).
  std::string q = "'";
  q.append(BoundedExcerpt(text));
  q += '\'';
  return q;
}

std::string NotAFloatMessage(std::string_view text) {
  std::string message = "'";
  message.append(BoundedExcerpt(text));
  message.append("' is not a valid floating point value");
  return message;
}

std::string OutOfRangeMessage(std::string_view text) {
  std::string message = "'";
  message.append(BoundedExcerpt(text));
  message.append("' is out of range");
  return message;
}

}  // namespace ringjump
