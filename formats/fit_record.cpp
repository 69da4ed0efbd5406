#include "fit_record.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "delimited.h"
#include "jump_table.h"
#include "record_json.h"

namespace ringjump {

namespace {

using nlohmann::ordered_json;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A number, or null where it is not known.
ordered_json Number(double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); }

ordered_json Matrix(const std::vector<std::vector<double>>& m) {
  ordered_json out = ordered_json::array();
  for (const auto& row : m) {
    ordered_json r = ordered_json::array();
    for (double v : row) r.push_back(Number(v));
    out.push_back(r);
  }
  return out;
}

// The free parameters' values, by name.
ordered_json FreeValues(const TFitRecord& r, const std::vector<double>& values) {
  ordered_json out = ordered_json::object();
  for (std::size_t j = 0; j < r.Free.size() && j < values.size(); ++j)
    out[InfoOf(r.Free[j].Param).Name] = Number(values[j]);
  return out;
}

bool IsVaried(const TFitRecord& r, TParam p) {
  return std::find(r.Varied.begin(), r.Varied.end(), p) != r.Varied.end();
}
bool IsFree(const TFitRecord& r, TParam p) {
  return std::any_of(r.Free.begin(), r.Free.end(), [p](const TFitFree& f) { return f.Param == p; });
}

}  // namespace

std::vector<std::string> FitTableColumns(const TFitRecord& r) {
  std::vector<std::string> names = {"line"};
  for (TParam p : r.Varied) names.emplace_back(InfoOf(p).Column);
  for (const TFitFree& f : r.Free) names.emplace_back(InfoOf(f.Param).Column);
  const std::string result = InfoOf(r.Result).Column;
  for (const char* suffix : {"", "_sigma", "_model", "_residual"}) names.push_back(result + suffix);
  names.emplace_back("normalised_residual");
  names.emplace_back("status");
  return names;
}

std::string FitTableHeader(const TFitRecord& r) {
  std::string line;
  for (const std::string& name : FitTableColumns(r)) line += (line.empty() ? "" : ",") + name;
  return line;
}

std::string FitTableLine(const TFitRecord& r, const TFitProblem& problem, std::size_t row, long fileLine,
                         const std::vector<double>& values) {
  const TFitResult& fit = *r.Fit;
  const TRunJob job = RunAt(problem, row, fit.Best);
  const TRunValues run = ValuesOf(job);
  std::string line = std::to_string(fileLine);
  const auto add = [&line](const std::string& text) { line += "," + text; };
  const auto parameter = [&](TParam p, double v) {
    const TParamInfo& info = InfoOf(p);
    add(info.Type == TParamType::Choice && !info.Numbers ? ValueText(p, v) : RoundTripText(v));
  };
  for (std::size_t n = 0; n < r.Varied.size(); ++n) parameter(r.Varied[n], values[n]);
  for (const TFitFree& f : r.Free) parameter(f.Param, run[IndexOf(f.Param)]);
  const double measured = problem.Measured[row], model = fit.Model[row];
  const double residual = model - measured;
  // Without sigmas the scatter about the fit stands for them.
  const double sigma = problem.Sigma.empty() ? kNaN : problem.Sigma[row];
  const double scale = problem.Sigma.empty() ? std::sqrt(fit.ReducedChi2) : sigma;
  add(RoundTripText(measured));
  add(RoundTripText(sigma));
  add(RoundTripText(model));
  add(RoundTripText(residual));
  add(RoundTripText(residual / scale));
  add(fit.RowStatus[row]);
  return line;
}

std::string FitRecordJson(const TFitRecord& r) {
  ordered_json record = {
      {"program", r.Source.Program},  {"version", r.Version}, {"revision", r.Revision}, {"date", UtcNow()},
      {"command", r.Source.Command},  {"table", r.Table},     {"status", r.Status},     {"files", r.Files},
      {"columns", FitTableColumns(r)}};
  ordered_json free = ordered_json::array();
  for (std::size_t j = 0; j < r.Free.size(); ++j) {
    const TFitFree& f = r.Free[j];
    ordered_json one = {{"name", InfoOf(f.Param).Name},
                        {"unit", InfoOf(f.Param).Unit},
                        {"low", f.Low},
                        {"high", f.High},
                        {"start", f.Start}};
    if (r.Fit) {
      const TFitResult& fit = *r.Fit;
      const double se = fit.StdError[j];
      one["best"] = Number(fit.Best[j]);
      one["std_error"] = Number(se);
      one["interval_95"] = {Number(fit.Best[j] - fit.IntervalFactor * se),
                            Number(fit.Best[j] + fit.IntervalFactor * se)};
    }
    free.push_back(one);
  }
  ordered_json fixed = ordered_json::object();
  for (const TParamInfo& info : Parameters())
    if (!IsVaried(r, info.Id) && !IsFree(r, info.Id) && Applies(info.Id, r.Values))
      fixed[info.Name] = ValueJson(info.Id, r.Values[IndexOf(info.Id)]);
  ordered_json varied = ordered_json::array();
  for (TParam p : r.Varied) varied.push_back(InfoOf(p).Name);
  ordered_json fit = {
      {"description",
       "the free parameters that bring `result` of the runs of the measured rows closest to `measured.column`, by "
       "bounded least squares (Ceres Solver, Levenberg-Marquardt) of the residuals (model - measured) / sigma, the "
       "Jacobian by forward differences of difference_step times each parameter; std_error from the covariance "
       "(J^T J)^-1 at the best point, scaled by reduced_chi2 when the data give no sigma; interval_95 is best +- "
       "interval_factor std_error (the normal quantile with sigma, Student's t of dof otherwise); p_value, with "
       "sigma, the chance of a chi2 this large if the model were right (below 0.001 the intervals hold only as far "
       "as it is)"},
      {"measured",
       {{"file", r.Measured},
        {"sha256", r.MeasuredSha256},
        {"column", r.MeasuredColumn},
        {"sigma_column", r.SigmaColumn.empty() ? ordered_json(nullptr) : ordered_json(r.SigmaColumn)},
        {"varied", varied}}},
      {"result", InfoOf(r.Result).Column},
      {"free", free},
      {"fixed", fixed},
      {"difference_step", DifferenceStep(r.Result)},
      {"max_iterations", r.MaxIterations}};
  if (r.Fit) {
    const TFitResult& f = *r.Fit;
    fit["status"] = FitStatusName(f.Status);
    if (!f.Why.empty()) fit["why"] = f.Why;
    fit["correlation"] = Matrix(f.Correlation);
    fit["covariance"] = Matrix(f.Covariance);
    fit["interval_factor"] = Number(f.IntervalFactor);
    fit["chi2"] = Number(f.Chi2);
    fit["dof"] = f.Dof;
    fit["reduced_chi2"] = Number(f.ReducedChi2);
    fit["p_value"] = Number(f.PValue);
    fit["iterations"] = f.Iterations;
    fit["model_runs"] = f.ModelRuns;
    ordered_json failed = ordered_json::array();
    // The first runs the search met without a value, as an example of each.
    for (std::size_t n = 0; n < f.Failed.size() && n < 20; ++n)
      failed.push_back(
          {{"row", f.Failed[n].Row + 1}, {"free", FreeValues(r, f.Failed[n].Free)}, {"status", f.Failed[n].Status}});
    fit["failed_runs"] = {{"count", f.Failed.size()}, {"first", failed}};
  }
  record["fit"] = fit;
  return record.dump(2) + "\n";
}

TFitRecord FitRecordFor(const TMeasuredData& data, const TFitRequest& q) {
  TFitRecord r;
  r.MeasuredColumn = q.MeasuredColumn;
  r.SigmaColumn = q.SigmaColumn;
  r.Varied = data.Varied;
  r.MaxIterations = q.MaxIterations;
  const std::string& as = q.Result.empty() ? q.MeasuredColumn : q.Result;
  const std::optional<TResult> result = ResultNamed(as);
  if (!result)
    throw FitError(Quoted(as) + " is no result column (a column of the jump-analysis table, as apex_sim_m or " +
                   "liftoff_vel_m_s)" + (q.Result.empty() ? ": name the result the measurements are of" : ""));
  r.Result = *result;
  for (const TParamInfo& info : Parameters())
    if (q.Fixed.Given[IndexOf(info.Id)] && IsVaried(r, info.Id))
      throw FitError(std::string(info.Name) + " is a column of the measurements: it cannot be fixed too");
  r.Values = q.Fixed.Fixed;
  // A run has no usual length: a fit without one would fit some other ring.
  const bool lengthFree =
      std::any_of(q.Free.begin(), q.Free.end(), [](const TFitRequest::TFree& f) { return f.Param == TParam::Length; });
  if (!IsVaried(r, TParam::Length) && !q.Fixed.Given[IndexOf(TParam::Length)] && !lengthFree)
    throw FitError("no ring length: give it as a column of the measurements (length or length_m) or set it");
  for (const TFitRequest::TFree& f : q.Free) {
    const std::string name = InfoOf(f.Param).Name;
    if (IsVaried(r, f.Param)) throw FitError(name + " is a column of the measurements: it cannot be free too");
    if (q.Fixed.Given[IndexOf(f.Param)]) throw FitError(name + " is both free and fixed");
    const double usual = r.Values[IndexOf(f.Param)];
    r.Free.push_back({f.Param, f.Low, f.High, usual >= f.Low && usual <= f.High ? usual : (f.Low + f.High) / 2});
  }
  for (const auto& [p, start] : q.Start) {
    const auto it = std::find_if(r.Free.begin(), r.Free.end(), [p = p](const TFitFree& f) { return f.Param == p; });
    if (it == r.Free.end()) throw FitError("a start for " + std::string(InfoOf(p).Name) + ", which is not free");
    it->Start = start;
  }
  for (const TFitFree& f : r.Free) r.Values[IndexOf(f.Param)] = f.Start;
  return r;
}

TFitProblem ProblemOf(const TFitRecord& r, const TMeasuredData& data) {
  TFitProblem p;
  p.Result = r.Result;
  p.Free = r.Free;
  p.Measured = data.Measured;
  p.Sigma = data.Sigma;
  for (const std::vector<double>& row : data.Values) {
    TRunValues v = r.Values;
    for (std::size_t n = 0; n < data.Varied.size(); ++n) v[IndexOf(data.Varied[n])] = row[n];
    p.Rows.push_back(JobOf(v));
  }
  return p;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("cannot compute the SHA-256 of the measured file");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

bool IsFitRecord(std::string_view text) {
  try {
    const nlohmann::json j = nlohmann::json::parse(text);
    return j.is_object() && j.contains("fit");
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

TFitRecord ParseFitRecord(const std::filesystem::path& path, std::string_view text) {
  const TRecordReader in(path);
  const nlohmann::json j = in.Parse(text);
  TFitRecord r;
  try {
    in.Object(j, "the record");
    r.Source = {in.Text(in.At(j, "", "program"), "program"), in.Text(in.At(j, "", "command"), "command")};
    r.Table = in.Text(in.At(j, "", "table"), "table");
    if (r.Table.empty() || std::filesystem::path(r.Table).filename() != r.Table)
      in.Bad("table", j.at("table"), "is not the name of a file beside the record");
    const nlohmann::json& fit = in.At(j, "", "fit");
    const nlohmann::json& measured = in.At(fit, "fit", "measured");
    r.Measured = in.Text(in.At(measured, "fit.measured", "file"), "fit.measured.file");
    r.MeasuredSha256 = in.Text(in.At(measured, "fit.measured", "sha256"), "fit.measured.sha256");
    r.MeasuredColumn = in.Text(in.At(measured, "fit.measured", "column"), "fit.measured.column");
    const nlohmann::json& sigma = in.At(measured, "fit.measured", "sigma_column");
    if (!sigma.is_null()) r.SigmaColumn = in.Text(sigma, "fit.measured.sigma_column");
    for (const nlohmann::json& v : in.Array(in.At(measured, "fit.measured", "varied"), "fit.measured.varied")) {
      const std::string name = in.Text(v, "fit.measured.varied");
      const std::optional<TParam> p = ParamNamed(name);
      if (!p) in.Bad("fit.measured.varied: " + Quoted(name) + " is no parameter");
      r.Varied.push_back(*p);
    }
    const std::string result = in.Text(in.At(fit, "fit", "result"), "fit.result");
    const std::optional<TResult> res = ResultNamed(result);
    if (!res) in.Bad("fit.result: " + Quoted(result) + " is no result column");
    r.Result = *res;
    r.Values = MeasurementValues();
    for (const nlohmann::json& f : in.Array(in.At(fit, "fit", "free"), "fit.free")) {
      const std::string name = in.Text(in.At(f, "fit.free", "name"), "fit.free.name");
      const std::optional<TParam> p = ParamNamed(name);
      if (!p) in.Bad("fit.free: " + Quoted(name) + " is no parameter");
      const std::string field = "fit.free." + name;
      TFitFree one{*p, in.Value(*p, in.At(f, field, "low"), field + ".low"),
                   in.Value(*p, in.At(f, field, "high"), field + ".high"),
                   in.Value(*p, in.At(f, field, "start"), field + ".start")};
      if (IsVaried(r, *p)) in.Bad(field, f.at("name"), "is a column of the measurements too");
      r.Values[IndexOf(*p)] = one.Start;
      r.Free.push_back(one);
    }
    // Checked as a fit checks --free and --start.
    try {
      CheckFreeParameters(r.Free);
    } catch (const FitError& e) {
      in.Bad(std::string("fit.free: ") + e.what());
    }
    for (const auto& [name, value] : in.Object(in.At(fit, "fit", "fixed"), "fit.fixed").items()) {
      const std::optional<TParam> p = ParamNamed(name);
      if (!p) in.Bad("fit.fixed." + BoundedExcerpt(name) + " is no parameter");
      r.Values[IndexOf(*p)] = in.Value(*p, value, "fit.fixed." + name);
    }
    // Every parameter neither varied nor free is fixed, but one that means nothing.
    for (const TParamInfo& info : Parameters())
      if (!IsVaried(r, info.Id) && !IsFree(r, info.Id) && Applies(info.Id, r.Values) &&
          !in.At(fit, "fit", "fixed").contains(info.Name))
        in.Bad("fit.fixed." + std::string(info.Name) + " is missing");
    r.MaxIterations = static_cast<int>(in.Whole(in.At(fit, "fit", "max_iterations"), "fit.max_iterations", 1, 100000));
  } catch (const nlohmann::json::exception& e) {
    in.Bad(BoundedExcerpt(e.what(), 200));
  }
  return r;
}

TFitTable ReadFitTable(const std::filesystem::path& table) {
  const std::filesystem::path recordPath = RecordPathFor(table);
  std::string recordText;
  try {
    recordText = ReadFileText(recordPath);
  } catch (const InputError& e) {
    Fail(table, 0, std::string("a fit's table is drawn with its record beside it: ") + e.what());
  }
  if (!IsFitRecord(recordText)) Fail(table, 0, "the record beside it, " + recordPath.string() + ", is not a fit's");
  TFitTable out;
  try {
    out.Record = ParseFitRecord(recordPath, recordText);
  } catch (const RecordError& e) {
    Fail(table, 0, e.what());
  }
  const TFitRecord& r = out.Record;
  if (r.Varied.size() != 1)
    Fail(
        table, 0,
        "the fit's measurements vary " + std::to_string(r.Varied.size()) + " parameters; plot draws a fit against one");
  const TDelimitedFile d = ReadDelimited(table, ',');
  const std::vector<std::string> expected = FitTableColumns(r);
  if (d.Header.Fields != expected) Fail(table, d.Header.Line, "the header is not the one of the record's fit");
  if (d.Records.empty()) Fail(table, d.Header.Line, "no rows, only the header");
  const bool sigma = !r.SigmaColumn.empty();
  const std::size_t k = r.Free.size();
  const auto number = [&](const TDelimitedRecord& row, std::size_t i, bool emptyAllowed) {
    if (emptyAllowed && row.Fields[i].empty()) return std::numeric_limits<double>::quiet_NaN();
    const std::optional<double> v = ParseDecimal(row.Fields[i], ".");
    if (!v || !std::isfinite(*v))
      Fail(table, row.Line, Quoted(row.Fields[i]) + " in column " + d.Header.Fields[i] + " is not a number");
    return *v;
  };
  for (const TDelimitedRecord& row : d.Records) {
    if (row.Fields.size() != expected.size())
      Fail(table, row.Line,
           std::to_string(row.Fields.size()) + " fields where the header has " + std::to_string(expected.size()));
    std::size_t at = 1;
    const double across = number(row, at++, false);
    CheckValue(r.Varied.front(), across);
    std::vector<double> best;
    for (std::size_t j = 0; j < k; ++j) best.push_back(number(row, at++, false));
    if (out.Best.empty()) out.Best = best;
    if (best != out.Best) Fail(table, row.Line, "the free parameters differ from the first row's");
    out.Across.push_back(across);
    out.Measured.push_back(number(row, at++, false));
    const double s = number(row, at++, !sigma);
    if (sigma) out.Sigma.push_back(s);
    out.Model.push_back(number(row, at++, true));
    const double residual = number(row, at++, true);
    const double normalised = number(row, at++, true);
    out.Residual.push_back(sigma ? normalised : residual);
    out.Status.push_back(row.Fields[at]);
  }
  return out;
}

}  // namespace ringjump
