/*
 * Records an experiment's course through a sampling hook and later thins its frames for plotting.
 * The hook from SeriesHooks writes into the caller's series by reference, so the series must
 * outlive the hooks.
 */
#include "run_series.h"

#include <cmath>
#include <memory>
#include <numeric>

#include "model/ring.h"

namespace ringjump {

std::vector<TVec2> RingOutline(const TModel& m) {
  std::vector<TVec2> outline;
  // Nodes 0 to `last` are followed by their mirror images in reverse: last = 3 gives 0, 1, 2, 3,
  // 2, 1, 0, seven points.
  const int last = m.NodeCount - 5;
  if (last < 1) return outline;
  for (int i = 0; i <= last; ++i) outline.push_back(m.Pos[i]);
  for (int i = last - 1; i >= 0; --i) outline.push_back(VecMirror(m.Pos[i]));
  return outline;
}

TRunHooks SeriesHooks(TRunSeries& series, std::int64_t every, std::int64_t frameEvery, TRunHooks base) {
  // One sampler serves both: it runs every gcd(every, frameEvery) steps
  // (every `every` steps when there are no frames).
  const std::int64_t tick = std::gcd(every, frameEvery);
  // Shared, so that copies of the hook go on with one count and one press frame.
  auto count = std::make_shared<std::int64_t>(0);
  auto lastPress = std::make_shared<TRingFrame>();
  base.SampleEvery = tick;
  base.Sample = [&series, every, frameEvery, tick, count, lastPress](TRunPhase phase, const TModel& m,
                                                                     double sinceStart, double sinceRelease) {
    *count += tick;
    // With every = 100 and frameEvery = 250 the tick is 50: points fall on every second call,
    // frames on every fifth.
    if (*count % every == 0) {
      const double h = HeightOf(m), v = CenterVelOf(m);
      series.Points.push_back({phase, sinceStart, sinceRelease, h, v, ApexEstimateOf(m, h, v), ComputeEnergies(m)});
    }
    if (frameEvery == 0 || *count % frameEvery != 0) return;
    if (phase == TRunPhase::Press) {
      *lastPress = {sinceRelease, RingOutline(m)};  // the shape just before the release
      return;
    }
    if (series.Frames.empty() && !lastPress->Nodes.empty()) series.Frames.push_back(*lastPress);
    series.Frames.push_back({sinceRelease, RingOutline(m)});
  };
  return base;
}

std::vector<TRingFrame> PickFrames(const std::vector<TRingFrame>& frames, int count) {
  std::vector<TRingFrame> picked;
  if (frames.empty() || count < 1) return picked;
  const double t0 = frames.front().SinceRelease, t1 = frames.back().SinceRelease;
  std::size_t j = 0;
  for (int k = 0; k < count; ++k) {
    const double t = count == 1 ? t1 : t0 + (t1 - t0) * k / (count - 1);
    // The target time does not fall, so j need not step back. Equal distances go to the later
    // frame: times 0, 1, 2, 3 with count 3 ask for 0, 1.5, 3 and get 0, 2, 3.
    while (j + 1 < frames.size() && std::fabs(frames[j + 1].SinceRelease - t) <= std::fabs(frames[j].SinceRelease - t))
      ++j;
    picked.push_back(frames[j]);
  }
  return picked;
}

}  // namespace ringjump
