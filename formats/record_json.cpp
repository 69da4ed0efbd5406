#include "record_json.h"

#include <chrono>
#include <ctime>

namespace ringjump {

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char text[32] = "";
  if (const std::tm* utc = std::gmtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  return text;
}

nlohmann::ordered_json ValueJson(TParam p, double v) {
  const TParamInfo& info = InfoOf(p);
  if (info.Type == TParamType::Choice && !info.Numbers) return ValueText(p, v);
  return v;
}

nlohmann::ordered_json RangesJson(const std::vector<TRange>& ranges) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const TRange& r : ranges)
    out.push_back(
        {{"name", InfoOf(r.Parameter).Name}, {"lo", r.Lo}, {"hi", r.Hi}, {"scale", r.Log ? "log" : "linear"}});
  return out;
}

}  // namespace ringjump
