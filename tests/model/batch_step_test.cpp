// The batched step against each ring stepped alone by the reference step: the
// same bits after every step, in every way this CPU runs, with rings of
// different sizes, parameters, toggles and clocks side by side, and a fault in
// one ring that leaves the others alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "model/arith/fault.h"
#include "model/ring.h"
#include "model/ring_batch.h"

namespace ringjump {
namespace {

std::string StepAlone(TModel& m) {
  try {
    StepModelReference(m);
  } catch (const ArithmeticError& e) {
    return e.what();
  }
  return {};
}

// A batch and, beside it, each busy lane's ring stepped alone.
class BatchLockstep {
 public:
  BatchLockstep(const std::string& way, int rings) : batch_(rings, way), alone_(batch_.Lanes()) {}

  TRingBatch& Batch() { return batch_; }
  int Lanes() const { return batch_.Lanes(); }

  void Put(int lane, const TModel& m) {
    batch_.Put(lane, m);
    alone_[lane] = m;
  }
  // Changes the lane's ring in both (a toggle between steps).
  template <typename F>
  void Change(int lane, F change) {
    TModel m = batch_.Ring(lane);
    change(m);
    batch_.Put(lane, m);
    change(alone_[lane]);
  }

  // One step; false, with a failure naming the lane, at the first difference.
  bool Step() {
    std::vector<bool> busy(Lanes());
    for (int l = 0; l < Lanes(); ++l) busy[l] = batch_.Busy(l);
    const bool faulted = batch_.Step();
    bool anyFault = false;
    ++steps_;
    for (int l = 0; l < Lanes(); ++l) {
      if (!busy[l]) continue;
      const std::string fault = StepAlone(alone_[l]);
      anyFault = anyFault || !fault.empty();
      const TModel& m = batch_.Ring(l);
      if (batch_.Fault(l) != fault || batch_.Busy(l) != fault.empty() || !Same(m, alone_[l])) {
        ADD_FAILURE() << batch_.Way() << " lane " << l << " differs from its ring alone at step " << steps_
                      << " (faults: \"" << batch_.Fault(l) << "\" vs \"" << fault << "\")" << Difference(m, alone_[l]);
        return false;
      }
    }
    EXPECT_EQ(faulted, anyFault);
    return true;
  }

 private:
  static std::string Difference(const TModel& a, const TModel& b) {
    const struct {
      const char* name;
      const TNodeArray& a;
      const TNodeArray& b;
    } arrays[] = {{"Pos", a.Pos, b.Pos}, {"Vel", a.Vel, b.Vel}, {"Acc", a.Acc, b.Acc}};
    for (const auto& arr : arrays)
      for (int i = 0; i < kMaxSlots; ++i)
        if (!test::SameBits(arr.a[i].X, arr.b[i].X) || !test::SameBits(arr.a[i].Y, arr.b[i].Y))
          return std::string(", first in ") + arr.name + "[" + std::to_string(i) + "]";
    return ", in SimTime";
  }
  static bool Same(const TModel& a, const TModel& b) {
    return test::SameBits(a.Pos, b.Pos) && test::SameBits(a.Vel, b.Vel) && test::SameBits(a.Acc, b.Acc) &&
           test::SameBits(a.SimTime, b.SimTime);
  }

  TRingBatch batch_;
  std::vector<TModel> alone_;
  int steps_ = 0;
};

struct BatchCase {
  int nodes;
  TBendLaw law;
};

class BatchStep : public testing::TestWithParam<std::tuple<std::string, BatchCase>> {
 protected:
  // Lane l's ring: its own parameters and toggles, and stepped alone l * 37
  // steps before it joins, so that no two lanes are in the same phase.
  static TModel LaneRing(int l, BatchCase c) {
    const TParameters sets[] = {test::kWindowDefaults, test::kSweepLong, test::kSweepShort};
    TParameters p = sets[l % 3];
    p.RingLength = p.RingLength * (1 + 0.01 * l);
    // The strip and the DisForce per ring too.
    p.StretchModulus = p.StretchModulus * (1 + 0.02 * (l % 3));
    p.DisForceFraction = p.DisForceFraction - 0.02 * (l % 2);
    p.DisForceScale = p.DisForceScale + l % 3;
    TModel m;
    m.Resolution = TResolution{c.nodes, 1e-6, c.law};
    ResetModel(m, p);
    if (l % 4 == 1 || l % 4 == 2) ToggleStartPosForce(m);
    if (l % 4 == 1) ToggleLoad(m);
    if (l % 4 == 2 || l % 4 == 3) ToggleDisForce(m);
    for (int k = 0; k < l * 37; ++k) StepModelReference(m);
    return m;
  }
};

TEST_P(BatchStep, EveryRingAsAloneAfterEveryStep) {
  const auto& [way, c] = GetParam();
  BatchLockstep run(way, 2 * TRingBatch::PreferredLanes());
  // The last lane stays idle: a batch need not be full.
  for (int l = 0; l < run.Lanes() - 1; ++l) run.Put(l, LaneRing(l, c));
  for (int k = 0; k < 400; ++k) {
    if (k == 200)
      for (int l = 0; l < run.Lanes() - 1; l += 3) {
        run.Change(l, ToggleStartPosForce);
        run.Change(l, ToggleDisForce);
        run.Change(l, [](TModel& m) { m.SimTime = 0; });
      }
    ASSERT_TRUE(run.Step());
  }
}

TEST_P(BatchStep, AFaultingRingAloneFaultsAndTheOthersGoOn) {
  const auto& [way, c] = GetParam();
  BatchLockstep run(way, TRingBatch::PreferredLanes());
  for (int l = 0; l < run.Lanes(); ++l) run.Put(l, LaneRing(l, c));
  const int bad = run.Lanes() / 2;
  // Two nodes in one place: the stretch law divides by zero.
  run.Change(bad, [](TModel& m) { m.Pos[6] = m.Pos[5]; });
  ASSERT_TRUE(run.Step());
  EXPECT_EQ(run.Batch().Fault(bad), "Floating point division by zero");
  EXPECT_FALSE(run.Batch().Busy(bad));
  for (int k = 0; k < 50; ++k) ASSERT_TRUE(run.Step());
  // The freed lane takes a new ring.
  run.Put(bad, LaneRing(bad + 1, c));
  for (int k = 0; k < 50; ++k) ASSERT_TRUE(run.Step());
}

TEST_P(BatchStep, IdleBlocksOfLanesWaitAndRejoin) {
  const auto& [way, c] = GetParam();
  // Three blocks of the way's lanes, only the first busy at first: the
  // others are not stepped until a ring joins them.
  BatchLockstep run(way, 3 * TRingBatch::PreferredLanes());
  const int block = run.Lanes() / 3;
  for (int l = 0; l < block; ++l) run.Put(l, LaneRing(l, c));
  for (int k = 0; k < 30; ++k) ASSERT_TRUE(run.Step());
  run.Put(run.Lanes() - 1, LaneRing(5, c));
  for (int k = 0; k < 30; ++k) ASSERT_TRUE(run.Step());
  for (int l = 0; l < block; ++l) run.Batch().Free(l);
  for (int k = 0; k < 30; ++k) ASSERT_TRUE(run.Step());
}

INSTANTIATE_TEST_SUITE_P(
    WaysAndRings, BatchStep,
    testing::Combine(testing::ValuesIn(TRingBatch::Ways()),
                     // (12 and 14 nodes: the smallest rings, and blocks of
                     // slots cut short at every remainder.)
                     testing::Values(BatchCase{40, TBendLaw::Notch}, BatchCase{80, TBendLaw::Notch},
                                     BatchCase{12, TBendLaw::Notch}, BatchCase{14, TBendLaw::Notch},
                                     BatchCase{40, TBendLaw::Ramp})),
    [](const auto& info) {
      const BatchCase c = std::get<1>(info.param);
      // ("avx2/3": AVX2 in blocks of 3 slots.)
      std::string way = std::get<0>(info.param);
      if (const auto slash = way.find('/'); slash != std::string::npos) way.replace(slash, 1, "_slots");
      return way + "_" + std::to_string(c.nodes) + (c.law == TBendLaw::Ramp ? "_ramp" : "");
    });

// An instruction set's name takes one of its block sizes (the one this
// CPU's family takes), and the widest set is the default; a block size that
// is not built is refused.
TEST(RingBatch, ASetNamesOneOfItsBlockSizes) {
  for (const std::string& way : TRingBatch::Ways()) {
    const std::string set = way.substr(0, way.find('/'));
    const std::string chosen = TRingBatch(1, set).Way();
    EXPECT_EQ(chosen.substr(0, chosen.find('/')), set) << way;
    EXPECT_EQ(TRingBatch(1, way).Way(), way);
  }
  const std::string widest = TRingBatch::Ways().front();
  const std::string chosen = TRingBatch(1).Way();
  EXPECT_EQ(chosen.substr(0, chosen.find('/')), widest.substr(0, widest.find('/')));
  EXPECT_THROW(TRingBatch(1, "avx2/9"), std::invalid_argument);
  EXPECT_THROW(TRingBatch(1, "avx"), std::invalid_argument);
}

TEST(RingBatch, RefusesARingOfAnotherSize) {
  TRingBatch batch(1);
  TModel a, b;
  ResetModel(a, test::kWindowDefaults);
  b.Resolution.Nodes = 80;
  ResetModel(b, test::kWindowDefaults);
  batch.Put(0, a);
  EXPECT_FALSE(batch.Fits(b));
  EXPECT_THROW(batch.Put(0, b), std::invalid_argument);
}

}  // namespace
}  // namespace ringjump
