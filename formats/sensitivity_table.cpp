#include "sensitivity_table.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "delimited.h"
#include "jump_table.h"
#include "platform/version.h"
#include "record_json.h"
#include "study/plan.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

using nlohmann::ordered_json;

constexpr const char* kColumns[] = {"output",         "parameter",        "first_order",        "first_order_lo",
                                    "first_order_hi", "total_order",      "total_order_lo",     "total_order_hi",
                                    "samples",        "samples_left_out", "runs_without_value", "status"};

// A number that reads back to itself, or nothing where there is none.
std::string Field(double v) { return std::isfinite(v) ? RoundTripText(v) : std::string(); }

ordered_json NumberJson(double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); }

}  // namespace

std::vector<std::string> SensitivityColumns() { return {std::begin(kColumns), std::end(kColumns)}; }

bool IsSensitivityHeader(const std::vector<std::string>& fields) { return fields == SensitivityColumns(); }

std::string SensitivityTableText(const TSensitivityRecord& record) {
  std::string text;
  for (const char* c : kColumns) text += std::string(text.empty() ? "" : ",") + c;
  text += "\r\n";
  for (std::size_t o = 0; o < record.Outputs.size(); ++o) {
    const TSensitivity& s = record.Sensitivities[o];
    for (std::size_t i = 0; i < record.Design.Ranges.size(); ++i) {
      const TSensitivityIndex& x = s.Indices[i];
      // (Appended piece by piece: GCC 12 warns falsely on "," + a temporary.)
      text.append(InfoOf(record.Outputs[o]).Column).append(",").append(InfoOf(record.Design.Ranges[i].Parameter).Name);
      for (double v : {x.First, x.FirstLo, x.FirstHi, x.Total, x.TotalLo, x.TotalHi}) text.append(",").append(Field(v));
      text.append(",").append(std::to_string(s.Samples)).append(",").append(std::to_string(s.LeftOut));
      text.append(",").append(std::to_string(s.RunsWithoutValue));
      text.append(",").append(SensitivityStatusName(s.Status)).append("\r\n");
    }
  }
  return text;
}

std::string SensitivityRecordJson(const TSensitivityRecord& record) {
  const ordered_json ranges = RangesJson(record.Design.Ranges);
  ordered_json outputs = ordered_json::array();
  for (std::size_t o = 0; o < record.Outputs.size(); ++o) {
    const TSensitivity& s = record.Sensitivities[o];
    outputs.push_back({{"column", InfoOf(record.Outputs[o]).Column},
                       {"samples", s.Samples},
                       {"samples_left_out", s.LeftOut},
                       {"runs_without_value", s.RunsWithoutValue},
                       {"mean", NumberJson(s.Mean)},
                       {"variance", NumberJson(s.Variance)},
                       {"status", SensitivityStatusName(s.Status)}});
  }
  const ordered_json j = {
      {"program", record.Source.Program},
      {"version", ProgramVersion()},
      {"revision", SourceRevision()},
      {"date", UtcNow()},
      {"command", record.Source.Command},
      {"table", record.Table},
      {"runs_table", record.RunsTable},
      {"description",
       "variance-based sensitivity from Saltelli's design: first_order is Saltelli's (2010) estimator "
       "mean((f(B) - mean f) (f(AB_i) - f(A))) / V, total_order Jansen's mean((f(A) - f(AB_i))^2) / (2 V), V the "
       "variance of "
       "f over A and B; the _lo and _hi columns are the 2.5 % and 97.5 % quantiles over bootstrap resamples of the "
       "base samples; a base sample with a run that made no jump (any status but ok) is left out whole, and the "
       "indices are unreliable when more than max_left_out of the samples are left out; no_variance: the output did "
       "not vary, and there are no indices; too_few_samples: fewer than two samples had a value in every run, and "
       "there are no indices"},
      {"design",
       {{"kind", "saltelli"},
        {"base_samples", record.Design.Count},
        {"runs", record.Design.Count * (record.Design.Ranges.size() + 2)},
        {"ranges", ranges}}},
      {"bootstrap", {{"resamples", record.Options.Bootstrap}, {"seed", record.Options.Seed}}},
      {"max_left_out", record.Options.MaxLeftOut},
      {"outputs", outputs},
  };
  return j.dump(2) + "\n";
}

std::string SensitivityReport(const TSensitivityRecord& record, const std::string& sep) {
  const auto number = [&sep](double v) { return std::isfinite(v) ? FormatSignificant(v, 3, sep) : std::string("-"); };
  std::string text;
  for (std::size_t o = 0; o < record.Outputs.size(); ++o) {
    const TSensitivity& s = record.Sensitivities[o];
    text += std::string(InfoOf(record.Outputs[o]).Column) + ": " + std::to_string(s.Samples) + " samples, " +
            std::to_string(s.LeftOut) + " left out";
    if (s.RunsWithoutValue > 0) text += " (" + std::to_string(s.RunsWithoutValue) + " runs made no jump)";
    switch (s.Status) {
      case TSensitivityStatus::Ok: text += "\n"; break;
      case TSensitivityStatus::Unreliable:
        text += " (more than " + FormatGeneral(100 * record.Options.MaxLeftOut, sep) +
                " %: unreliable, the indices describe only the rings that jumped)\n";
        break;
      case TSensitivityStatus::NoVariance: text += " (the output did not vary: no indices)\n"; break;
      case TSensitivityStatus::TooFewSamples:
        text += " (fewer than two samples with a value in every run: no indices)\n";
        break;
    }
    char line[256];
    std::snprintf(line, sizeof line, "  %-16s %9s  %-24s %9s  %s\n", "parameter", "first", "(95 % interval)", "total",
                  "(95 % interval)");
    text += line;
    for (std::size_t i = 0; i < record.Design.Ranges.size(); ++i) {
      const TSensitivityIndex& x = s.Indices[i];
      const auto interval = [&number](double lo, double hi) {
        return std::string("(").append(number(lo)).append(" to ").append(number(hi)).append(")");
      };
      const std::string first = interval(x.FirstLo, x.FirstHi), total = interval(x.TotalLo, x.TotalHi);
      std::snprintf(line, sizeof line, "  %-16s %9s  %-24s %9s  %s\n", InfoOf(record.Design.Ranges[i].Parameter).Name,
                    number(x.First).c_str(), first.c_str(), number(x.Total).c_str(), total.c_str());
      text += line;
    }
  }
  return text;
}

std::vector<TIndexRow> ReadSensitivityTable(const std::filesystem::path& file) {
  return ParseSensitivityTable(file, ReadFileText(file));
}

std::vector<TIndexRow> ParseSensitivityTable(const std::filesystem::path& file, const std::string& text) {
  const TDelimitedFile d = ParseDelimited(file, text, ',');
  if (!IsSensitivityHeader(d.Header.Fields)) Fail(file, d.Header.Line, "not the header of a sensitivity table");
  std::vector<TIndexRow> rows;
  for (const TDelimitedRecord& r : d.Records) {
    TIndexRow row;
    row.Output = r.Fields[0];
    row.Parameter = r.Fields[1];
    row.Status = r.Fields[11];
    if (!ResultNamed(row.Output)) Fail(file, r.Line, Quoted(row.Output) + " is no result column");
    if (!ParamNamed(row.Parameter)) Fail(file, r.Line, Quoted(row.Parameter) + " is no parameter");
    if (row.Status != "ok" && row.Status != "unreliable" && row.Status != "no_variance" &&
        row.Status != "too_few_samples")
      Fail(file, r.Line, Quoted(row.Status) + " is not ok, unreliable, no_variance or too_few_samples");
    double* const fields[] = {&row.Index.First, &row.Index.FirstLo, &row.Index.FirstHi,
                              &row.Index.Total, &row.Index.TotalLo, &row.Index.TotalHi};
    for (std::size_t i = 0; i < 6; ++i) {
      const std::string& text = r.Fields[2 + i];
      if (text.empty()) {
        *fields[i] = std::nan("");
        continue;
      }
      const std::optional<double> v = ParseDecimal(text, ".");
      if (!v || !std::isfinite(*v))
        Fail(file, r.Line, Quoted(text) + " in column " + kColumns[2 + i] + " is not a number");
      *fields[i] = *v;
    }
    for (std::size_t i : {8U, 9U, 10U}) {
      const std::optional<double> v = ParseDecimal(r.Fields[i], ".");
      // A count no design can have (more runs than a study holds) is refused
      // before it is made a whole number.
      if (!v || *v < 0 || *v != std::floor(*v) || *v > static_cast<double>(MaxStudyRuns))
        Fail(file, r.Line, Quoted(r.Fields[i]) + " in column " + kColumns[i] + " is not a count");
      (i == 8 ? row.Samples : i == 9 ? row.LeftOut : row.RunsWithoutValue) = static_cast<std::size_t>(*v);
    }
    rows.push_back(std::move(row));
  }
  if (rows.empty()) Fail(file, d.Header.Line, "no indices, only the header");
  return rows;
}

}  // namespace ringjump
