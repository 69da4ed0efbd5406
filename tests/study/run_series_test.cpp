// The recorded course of a run: points in every phase, frames from just
// before the release to the apex.
#include <gtest/gtest.h>

#include <cmath>

#include "model/ring.h"
#include "study/run_series.h"

namespace ringjump {
namespace {

// Records a run through the hooks that SeriesHooks builds around a TRunSeries, and checks the
// points and ring frames they collect. The hooks write into the series passed in, so it has to
// outlive the run. Points and frames have intervals of their own, counted in steps. PickFrames
// then thins the frames to a strip that keeps both ends.
TEST(RunSeries, RecordsEveryPhaseAndFramesUpToTheApex) {
  const TParameters run = kMeasurementParameters;
  TModel m;
  ResetModel(m, run);
  TRunSeries series;
  TJumpMetrics x;
  ASSERT_EQ(PressAndRelease(m, run, SeriesHooks(series, 1000, 2000), &x), TRunEnd::LiftedOff);

  ASSERT_FALSE(series.Points.empty());
  EXPECT_EQ(series.Points.front().Phase, TRunPhase::Press);
  EXPECT_EQ(series.Points.back().Phase, TRunPhase::Flight);
  EXPECT_NEAR(series.Points.front().SinceStart, 1000 * m.TimeStep, 1e-12);
  // The spacing also holds across a change of phase, so the count of steps does not start again at
  // the release or at lift-off.
  for (std::size_t i = 1; i < series.Points.size(); ++i)
    ASSERT_NEAR(series.Points[i].SinceStart - series.Points[i - 1].SinceStart, 1000 * m.TimeStep, 1e-9);

  ASSERT_GE(series.Frames.size(), 3u);
  EXPECT_LT(series.Frames.front().SinceRelease, 0.0);
  // The last frame may miss the apex by up to one frame interval.
  EXPECT_NEAR(series.Frames.back().SinceRelease, x.ApexTime, 2000 * m.TimeStep);
  EXPECT_EQ(series.Frames.front().Nodes.size(), 41u);  // 40 nodes, closed
  const auto& ring = series.Frames.back().Nodes;
  EXPECT_EQ(ring.front().Y, ring.back().Y);
  // Nodes 1 and 39 are neighbours of node 0 on either side, and the ring stays symmetric to the
  // last bit.
  EXPECT_EQ(ring[1].X, -ring[39].X);

  const std::vector<TRingFrame> strip = PickFrames(series.Frames, 8);
  ASSERT_EQ(strip.size(), 8u);
  EXPECT_EQ(strip.front().SinceRelease, series.Frames.front().SinceRelease);
  EXPECT_EQ(strip.back().SinceRelease, series.Frames.back().SinceRelease);
  for (std::size_t i = 1; i < strip.size(); ++i) EXPECT_GT(strip[i].SinceRelease, strip[i - 1].SinceRelease);
}

// A frame interval of 0 records the points alone, sampled at their own interval.
TEST(RunSeries, NoFramesWhenTheirIntervalIsZero) {
  TModel m;
  // No run is needed here: the hook is called by hand and only reads a model that has been set up.
  ResetModel(m, TParameters{1.195, 500, 0.14, 500});
  TRunSeries series;
  const TRunHooks hooks = SeriesHooks(series, 10, 0);
  EXPECT_EQ(hooks.SampleEvery, 10);
  for (const TRunPhase phase : {TRunPhase::Press, TRunPhase::Release, TRunPhase::Flight})
    for (int k = 0; k < 3; ++k) hooks.Sample(phase, m, 0.0, 0.0);
  EXPECT_EQ(series.Points.size(), 9u);
  EXPECT_TRUE(series.Frames.empty());
}

}  // namespace
}  // namespace ringjump
