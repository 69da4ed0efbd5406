#include "table_layout.h"

#include <algorithm>

namespace ringjump {

namespace {

TColumn Of(TParam p) { return {TColumn::TKind::Param, p}; }
TColumn Of(TResult r) { return {TColumn::TKind::Result, TParam::Length, r}; }

}  // namespace

const char* TColumn::Name() const {
  switch (Kind) {
    case TKind::Param: return InfoOf(Param).Column;
    case TKind::Result: return InfoOf(Result).Column;
    case TKind::Run: return "run";
    case TKind::Status: return "status";
  }
  return "";
}

const TTableLayout& LegacyJumpLayout() {
  static const TTableLayout layout = [] {
    TTableLayout l = {Of(TParam::Length), Of(TParam::Bend), Of(TParam::Dissip), Of(TParam::Weight), Of(TParam::Mode)};
    for (TResult r : {TResult::LoadAttached, TResult::PressedHeight, TResult::MinHeight, TResult::LiftoffTime,
                      TResult::LiftoffVel, TResult::ApexEstimate, TResult::ApexSim, TResult::ApexTime,
                      TResult::KeComLiftoff, TResult::KeTotalLiftoff, TResult::StoredEnergy, TResult::Efficiency})
      l.push_back(Of(r));
    l.push_back(Of(TParam::Nodes));
    l.push_back(Of(TParam::Dt));
    return l;
  }();
  return layout;
}

const TTableLayout& JumpLayout() {
  static const TTableLayout layout = [] {
    TTableLayout l = LegacyJumpLayout();
    const auto add = [&l](TColumn c) {
      if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
    };
    for (const TParamInfo& p : Parameters())
      if (p.Kind != TParamKind::Start) add(Of(p.Id));
    for (const TResultInfo& r : Results()) add(Of(r.Id));
    return l;
  }();
  return layout;
}

TTableLayout StudyLayout(const TTableLayout& jump) {
  TTableLayout l = {{TColumn::TKind::Run}};
  l.insert(l.end(), jump.begin(), jump.end());
  for (const TParamInfo& p : Parameters())
    if (p.Kind == TParamKind::Start) l.push_back(Of(p.Id));
  l.push_back({TColumn::TKind::Status});
  return l;
}

TTableLayout RunLayout(const TTableLayout& jump) {
  TTableLayout l = jump;
  l.push_back({TColumn::TKind::Status});
  return l;
}

TTableLayout JumpPart(const TTableLayout& study) {
  TTableLayout l;
  for (const TColumn& c : study)
    if (c.Kind == TColumn::TKind::Result ||
        (c.Kind == TColumn::TKind::Param && InfoOf(c.Param).Kind != TParamKind::Start))
      l.push_back(c);
  return l;
}

std::vector<std::string> ColumnNames(const TTableLayout& layout) {
  std::vector<std::string> names;
  names.reserve(layout.size());
  for (const TColumn& c : layout) names.emplace_back(c.Name());
  return names;
}

std::string HeaderLine(const TTableLayout& layout) {
  std::string line;
  for (const TColumn& c : layout) {
    if (!line.empty()) line += ',';
    line += c.Name();
  }
  return line;
}

std::optional<TTableLayout> LayoutNamed(const std::vector<std::string>& names) {
  TTableLayout layout;
  for (const std::string& name : names) {
    std::optional<TColumn> column;
    if (name == "run") column = TColumn{TColumn::TKind::Run};
    if (name == "status") column = TColumn{TColumn::TKind::Status};
    for (const TParamInfo& p : Parameters())
      if (name == p.Column) column = Of(p.Id);
    if (const std::optional<TResult> r = ResultNamed(name)) column = Of(*r);
    if (!column) return std::nullopt;
    layout.push_back(*column);
  }
  return layout;
}

bool HasColumn(const TTableLayout& layout, TParam p) {
  return std::find(layout.begin(), layout.end(), Of(p)) != layout.end();
}
bool HasColumn(const TTableLayout& layout, TResult r) {
  return std::find(layout.begin(), layout.end(), Of(r)) != layout.end();
}

}  // namespace ringjump
