#include "points_file.h"

#include <algorithm>

#include "delimited.h"
#include "measured_file.h"
#include "text/number_text.h"

namespace ringjump {

TPointsFile ReadPoints(const std::filesystem::path& file) { return ParsePoints(file, ReadFileText(file)); }

TPointsFile ParsePoints(const std::filesystem::path& file, const std::string& text) {
  const TDelimitedFile d = ParseCommentedTable(file, text);
  TPointsFile out;
  for (const std::string& name : d.Header.Fields) {
    const std::optional<TParam> p = ParamNamedOrColumn(name);
    if (!p) Fail(file, d.Header.Line, "column " + Quoted(name) + " is no parameter (" + ParameterNames() + ")");
    if (std::find(out.Params.begin(), out.Params.end(), *p) != out.Params.end())
      Fail(file, d.Header.Line, "column " + Quoted(name) + ": " + InfoOf(*p).Name + " is given twice");
    out.Params.push_back(*p);
  }
  if (d.Records.empty()) Fail(file, d.Header.Line, "no points, only the header");
  for (const TDelimitedRecord& r : d.Records) {
    std::vector<double> point;
    for (std::size_t i = 0; i < out.Params.size(); ++i) {
      if (r.Fields[i].find_first_not_of(" \t") == std::string::npos)
        Fail(file, r.Line, "column " + Quoted(d.Header.Fields[i]) + ": no value");
      point.push_back(ParameterField(d, r, i, out.Params[i]));
    }
    out.Points.push_back(std::move(point));
    out.Lines.push_back(r.Line);
  }
  return out;
}

}  // namespace ringjump
