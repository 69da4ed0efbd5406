#pragma once
// What every record (JSON) shares: the date it is written, and a reader of
// a record's values that checks each as strictly as the command line checks
// a typed one, its errors naming the record, the field and the value.

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_record.h"
#include "study/design.h"
#include "study/parameters.h"
#include "text/number_text.h"

namespace ringjump {

// Now, in UTC, as records date themselves: 2027-01-02T11:12:47Z.
std::string UtcNow();

// A value as records write it: a choice by its name, but for one that
// numbers name (the press `mode`), and everything else as a number.
nlohmann::ordered_json ValueJson(TParam p, double v);

// A design's ranges as records write them: each parameter's name, its lo
// and hi, and its scale ("linear" or "log").
nlohmann::ordered_json RangesJson(const std::vector<TRange>& ranges);

// A record read back, every value checked as strictly as the command line
// checks a typed one; an error names the record, the field and the value.
class TRecordReader {
 public:
  explicit TRecordReader(const std::filesystem::path& path) : path_(path) {}

  [[noreturn]] void Bad(const std::string& what) const {
    throw RecordError("Cannot read the record '" + path_.string() + "': " + what);
  }
  [[noreturn]] void Bad(const std::string& field, const nlohmann::json& v, const std::string& why) const {
    Bad(field + ": " + Excerpt(v) + " " + why);
  }

  // A value as the message quotes it: its JSON, cut short when long.
  static std::string Excerpt(const nlohmann::json& v) {
    return BoundedExcerpt(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }

  // The record's text as JSON; a text that is none is Bad.
  nlohmann::json Parse(std::string_view text) const {
    try {
      return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
      Bad("not JSON: " + BoundedExcerpt(e.what(), 200));
    }
  }

  const nlohmann::json& At(const nlohmann::json& j, const std::string& field, const char* key) const {
    if (!j.is_object()) Bad(field, j, "is not an object");
    const auto it = j.find(key);
    if (it == j.end()) Bad(Joined(field, key) + " is missing");
    return *it;
  }
  const nlohmann::json& Object(const nlohmann::json& j, const std::string& field) const {
    if (!j.is_object()) Bad(field, j, "is not an object");
    return j;
  }
  const nlohmann::json& Array(const nlohmann::json& j, const std::string& field) const {
    if (!j.is_array()) Bad(field, j, "is not a list");
    return j;
  }
  std::string Text(const nlohmann::json& j, const std::string& field) const {
    if (!j.is_string()) Bad(field, j, "is not a text");
    return j.get<std::string>();
  }
  bool Flag(const nlohmann::json& j, const std::string& field) const {
    if (!j.is_boolean()) Bad(field, j, "is not true or false");
    return j.get<bool>();
  }
  double Number(const nlohmann::json& j, const std::string& field) const {
    if (!j.is_number()) Bad(field, j, "is not a number");
    const double v = j.get<double>();
    if (!std::isfinite(v)) Bad(field, j, "is not a finite number");
    return v;
  }
  // A whole number from `least` to `most`, as a count is written.
  std::size_t Whole(const nlohmann::json& j, const std::string& field, std::size_t least, std::size_t most) const {
    const double v = j.is_number() ? j.get<double>() : std::nan("");
    if (!(v >= static_cast<double>(least) && v <= static_cast<double>(most)) || v != std::floor(v))
      Bad(field, j, "is not a whole number from " + std::to_string(least) + " to " + std::to_string(most));
    return static_cast<std::size_t>(v);
  }

  // A parameter's value as a record writes it (ValueJson), checked as a
  // typed one would be.
  double Value(TParam p, const nlohmann::json& v, const std::string& field) const {
    const TParamInfo& info = InfoOf(p);
    double value = 0;
    try {
      if (v.is_string() && info.Type == TParamType::Choice) {
        value = ParseValue(p, v.get<std::string>(), ".");
      } else if (v.is_number() && !v.is_boolean()) {
        value = v.get<double>();
        if (info.Numbers && std::isfinite(value)) value = value == 0 ? 0.0 : 1.0;
      } else if (v.is_boolean() && info.Type == TParamType::Toggle) {
        value = v.get<bool>() ? 1.0 : 0.0;
      } else {
        Bad(field, v, "is not a value of " + std::string(info.Name));
      }
      CheckValue(p, value);
    } catch (const PlanError& e) {
      Bad(field + ": " + e.what());
    }
    return value;
  }

  // A list of a parameter's values: not empty, each value once.
  std::vector<double> Values(TParam p, const nlohmann::json& j, const std::string& field) const {
    std::vector<double> values;
    for (const nlohmann::json& v : Array(j, field)) {
      const double value = Value(p, v, field);
      for (double before : values)
        if (before == value) Bad(field, v, "is in the list twice");
      values.push_back(value);
    }
    if (values.empty()) Bad(field + " is empty");
    return values;
  }

 private:
  static std::string Joined(const std::string& field, const char* key) {
    return field.empty() ? std::string(key) : field + "." + key;
  }
  std::filesystem::path path_;
};

}  // namespace ringjump
