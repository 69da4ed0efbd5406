#include "measured_file.h"

#include <algorithm>
#include <cmath>

#include "delimited.h"
#include "study/results.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

// A number with a point or a comma.
std::optional<double> Number(const std::string& text) {
  if (const auto v = ParseDecimal(text, ".")) return v;
  return ParseDecimal(text, ",");
}

}  // namespace

double ParameterField(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column, TParam p) {
  const std::string& text = r.Fields[column];
  try {
    double v = 0;
    try {
      v = ParseValue(p, text, ".");
    } catch (const PlanError&) {
      v = ParseValue(p, text, ",");
    }
    CheckValue(p, v);
    return v;
  } catch (const PlanError& e) {
    Fail(d.File, r.Line, "column " + Quoted(d.Header.Fields[column]) + ": " + e.what());
  }
}

TMeasuredData ReadMeasured(const std::filesystem::path& file, const std::string& measured, const std::string& sigma) {
  return ParseMeasured(file, ReadFileText(file), measured, sigma);
}

std::vector<std::string> MeasuredColumns(const std::filesystem::path& file, const std::string& text) {
  return ParseCommentedTable(file, text).Header.Fields;
}

TMeasuredData ParseMeasured(const std::filesystem::path& file, const std::string& withComments,
                            const std::string& measured, const std::string& sigma) {
  const TDelimitedFile d = ParseCommentedTable(file, withComments);
  // A column asked for and missing is the likeliest slip: named first.
  for (const std::string* wanted : {&measured, &sigma}) {
    const auto& h = d.Header.Fields;
    if (wanted->empty() || std::find(h.begin(), h.end(), *wanted) != h.end()) continue;
    std::string columns;
    for (const std::string& name : h) columns += (columns.empty() ? "" : ", ") + Quoted(name);
    Fail(file, d.Header.Line, "no column " + Quoted(*wanted) + " (the header has " + columns + ")");
  }

  TMeasuredData out;
  std::optional<std::size_t> measuredAt, sigmaAt;
  std::vector<std::size_t> variedAt;
  for (std::size_t i = 0; i < d.Header.Fields.size(); ++i) {
    const std::string& name = d.Header.Fields[i];
    if (name == measured) {
      measuredAt = i;
    } else if (!sigma.empty() && name == sigma) {
      sigmaAt = i;
    } else if (const std::optional<TParam> p = ParamNamedOrColumn(name)) {
      if (std::find(out.Varied.begin(), out.Varied.end(), *p) != out.Varied.end())
        Fail(file, d.Header.Line, Quoted(name) + ": " + InfoOf(*p).Name + " is given twice");
      out.Varied.push_back(*p);
      variedAt.push_back(i);
    } else if (!ResultNamed(name) && !(name.ends_with("_sigma") &&
                                       ResultNamed(name.substr(0, name.size() - std::string_view("_sigma").size())))) {
      Fail(file, d.Header.Line,
           Quoted(name) + " is neither a parameter (" + ParameterNames() + ") nor a result column, nor " +
               Quoted(measured) + (sigma.empty() ? std::string() : " or " + Quoted(sigma)));
    }
  }
  if (!measuredAt) Fail(file, d.Header.Line, "no column " + Quoted(measured) + " (--measured)");
  if (!sigma.empty() && !sigmaAt)
    Fail(file, d.Header.Line, "no column " + Quoted(sigma) + " (the sigma of --measured)");
  if (d.Records.empty()) Fail(file, d.Header.Line, "no measurements, only the header");

  const auto number = [&](const TDelimitedRecord& r, std::size_t i) {
    const std::optional<double> v = Number(r.Fields[i]);
    if (!v || !std::isfinite(*v))
      Fail(file, r.Line, Quoted(r.Fields[i]) + " in column " + Quoted(d.Header.Fields[i]) + " is not a number");
    return *v;
  };
  for (const TDelimitedRecord& r : d.Records) {
    std::vector<double> values;
    for (std::size_t n = 0; n < out.Varied.size(); ++n) {
      values.push_back(ParameterField(d, r, variedAt[n], out.Varied[n]));
    }
    out.Values.push_back(std::move(values));
    out.Measured.push_back(number(r, *measuredAt));
    if (sigmaAt) {
      const double s = number(r, *sigmaAt);
      if (!(s > 0)) Fail(file, r.Line, Quoted(r.Fields[*sigmaAt]) + " in column " + Quoted(sigma) + " is not above 0");
      out.Sigma.push_back(s);
    }
    out.Lines.push_back(r.Line);
  }
  return out;
}

}  // namespace ringjump
