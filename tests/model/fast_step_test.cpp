// The fast step against the reference step: the same bits after every step,
// for every compiled variant that this CPU runs, each with its three ways
// to divide, for rings of every size, and the same faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fixtures.h"
#include "model/arith/fault.h"
#include "model/ring.h"
#include "model/simd/fast_step.h"
#include "variants.h"

namespace ringjump {
namespace {

using test::RunnableVariants;

// What one step did: the error's text, or empty.
std::string StepOnce(TStepFunction step, TModel& m) {
  try {
    step(m);
  } catch (const ArithmeticError& e) {
    return e.what();
  }
  return {};
}

// The fast steps under test: each runnable variant's Step, and, unless only
// those, its DividingStep and EstimatingStep, which must give the same bits.
struct FastStep {
  std::string name;
  TStepFunction step;
};

enum class Ways { StepOnly, All };

std::vector<FastStep> FastSteps(Ways ways) {
  std::vector<FastStep> out;
  for (const TStepVariant& v : RunnableVariants()) {
    out.push_back({v.Name, v.Step});
    if (ways == Ways::StepOnly) continue;
    out.push_back({std::string(v.Name) + " (divider)", v.DividingStep});
    out.push_back({std::string(v.Name) + " (estimate)", v.EstimatingStep});
  }
  return out;
}

// The reference and each fast step, each stepping its own copy of one
// start state; after every step all copies must agree bit for bit, in every
// slot of the node arrays (a ring of n nodes leaves the slots past its own
// as they were).
class Lockstep {
 public:
  explicit Lockstep(const TModel& start, Ways ways = Ways::All) : ref_(start) {
    for (const FastStep& f : FastSteps(ways)) fast_.push_back({f, start});
  }

  // Applies change to every copy (toggles, the sweep's phase switches).
  void Change(const std::function<void(TModel&)>& change) {
    change(ref_);
    for (auto& f : fast_) change(f.model);
  }

  // Steps every copy once; false, with a failure that names the variant,
  // on the first disagreement. The reference's fault, if any, is in Fault().
  bool Step() {
    fault_ = StepOnce(StepModelReference, ref_);
    ++steps_;
    for (auto& f : fast_) {
      const std::string fault = StepOnce(f.variant.step, f.model);
      if (fault != fault_ || !SameState(f.model)) {
        ADD_FAILURE() << f.variant.name << " differs from the reference at step " << steps_ << " (faults: \"" << fault
                      << "\" vs \"" << fault_ << "\")" << FirstDifference(f.model);
        return false;
      }
    }
    return true;
  }

  // Steps until stop() holds after a batch of `batch` steps; false on a
  // disagreement or a fault.
  bool RunBatchesUntil(int batch, const std::function<bool(const TModel&)>& stop) {
    do {
      for (int k = 0; k < batch; ++k)
        if (!Step() || !fault_.empty()) return false;
    } while (!stop(ref_));
    return true;
  }

  const TModel& Reference() const { return ref_; }
  const std::string& Fault() const { return fault_; }
  long Steps() const { return steps_; }

 private:
  struct Copy {
    FastStep variant;
    TModel model;
  };

  // Bit for bit, except that any NaN equals any NaN: a NaN's sign and
  // payload follow the operand order that the compiler picks for + and *,
  // and a NaN only ever comes with the invalid-operation fault.
  static bool SameValue(double a, double b) { return test::SameBits(a, b) || (std::isnan(a) && std::isnan(b)); }
  static bool SameArray(const TNodeArray& a, const TNodeArray& b) {
    for (int i = 0; i < kMaxSlots; ++i)
      if (!SameValue(a[i].X, b[i].X) || !SameValue(a[i].Y, b[i].Y)) return false;
    return true;
  }
  bool SameState(const TModel& m) const {
    return SameArray(m.Pos, ref_.Pos) && SameArray(m.Vel, ref_.Vel) && SameArray(m.Acc, ref_.Acc) &&
           SameValue(m.SimTime, ref_.SimTime);
  }

  std::string FirstDifference(const TModel& m) const {
    const struct {
      const char* name;
      const TNodeArray& a;
      const TNodeArray& b;
    } arrays[] = {{"Pos", m.Pos, ref_.Pos}, {"Vel", m.Vel, ref_.Vel}, {"Acc", m.Acc, ref_.Acc}};
    for (const auto& arr : arrays)
      for (int i = 0; i < kMaxSlots; ++i)
        if (!SameValue(arr.a[i].X, arr.b[i].X) || !SameValue(arr.a[i].Y, arr.b[i].Y))
          return std::string(", first at ") + arr.name + "[" + std::to_string(i) + "]: (" + std::to_string(arr.a[i].X) +
                 ", " + std::to_string(arr.a[i].Y) + ") vs (" + std::to_string(arr.b[i].X) + ", " +
                 std::to_string(arr.b[i].Y) + ")";
    return ", in SimTime";
  }

  TModel ref_;
  std::vector<Copy> fast_;
  std::string fault_;
  long steps_ = 0;
};

TEST(FastStep, EveryVariantIsListedAndStepModelUsesTheWidestRunnable) {
  const std::vector<TStepVariant> runnable = RunnableVariants();
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // SSE2 is part of x86-64: there is always a fast step here.
  ASSERT_FALSE(runnable.empty());
  EXPECT_STREQ(runnable.back().Name, "sse2");
#endif
  EXPECT_STREQ(StepModelVariant(), runnable.empty() ? "reference" : runnable.front().Name);
  EXPECT_EQ(ChooseStep(), runnable.empty() ? StepModelReference : runnable.front().Step);
}

// Rings stepped at the same time on their own threads (as the sweep does)
// end as the reference leaves them: the fast step shares nothing between
// calls, and the variant is chosen once for all threads.
TEST(FastStep, ThreadsStepTheirOwnRings) {
  const TParameters sets[] = {test::kWindowDefaults, test::kSweepLong, test::kSweepShort};
  constexpr int kSteps = 20000;
  std::vector<TModel> fast(3), ref(3);
  for (int i = 0; i < 3; ++i) {
    ResetModel(fast[i], sets[i]);
    fast[i].DisForceOn = fast[i].StartPosForceOn = true;
    ref[i] = fast[i];
  }
  std::vector<std::thread> threads;
  threads.reserve(3);
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&m = fast[i]] {
      for (int k = 0; k < kSteps; ++k) StepModel(m);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < kSteps; ++k) StepModelReference(ref[i]);
    EXPECT_TRUE(test::SameBits(fast[i].Pos, ref[i].Pos) && test::SameBits(fast[i].Vel, ref[i].Vel) &&
                test::SameBits(fast[i].Acc, ref[i].Acc))
        << "ring " << i;
  }
}

// --- Long runs, every step compared ---------------------------------------

struct Toggles {
  bool load, settle, disForce;
};

void PrintTo(const Toggles& t, std::ostream* os) {
  *os << "load " << t.load << " settle " << t.settle << " disforce " << t.disForce;
}

constexpr int kLongRunSteps = 200000;

class FastStepLongRun : public testing::TestWithParam<std::tuple<TParameters, Toggles>> {};

TEST_P(FastStepLongRun, EqualsReferenceAfterEveryStep) {
  const auto& [params, toggles] = GetParam();
  TModel start;
  ResetModel(start, params);
  if (toggles.load) ToggleLoad(start);
  if (toggles.settle) ToggleStartPosForce(start);
  if (toggles.disForce) ToggleDisForce(start);
  // (The other ways to divide run in the shorter tests and at 80 and 160 nodes.)
  Lockstep run(start, Ways::StepOnly);
  for (int k = 0; k < kLongRunSteps; ++k) {
    ASSERT_TRUE(run.Step());
    // After a fault (the reference's too, at the same step: Step checks
    // that) the state is no longer comparable.
    if (!run.Fault().empty()) break;
  }
}

constexpr Toggles kAllToggles[] = {{false, false, false}, {true, false, false}, {false, true, false},
                                   {false, false, true},  {true, true, false},  {true, false, true},
                                   {false, true, true},   {true, true, true}};

std::string LongRunName(const testing::TestParamInfo<FastStepLongRun::ParamType>& info) {
  const auto& [params, toggles] = info.param;
  const char* const names[] = {"Window", "SweepLong", "SweepShort"};
  const TParameters sets[] = {test::kWindowDefaults, test::kSweepLong, test::kSweepShort};
  std::string name = "Other";
  for (int i = 0; i < 3; ++i)
    if (params == sets[i]) name = names[i];
  return name + (toggles.load ? "_Load" : "") + (toggles.settle ? "_Settle" : "") +
         (toggles.disForce ? "_DisForce" : "") + (toggles.load || toggles.settle || toggles.disForce ? "" : "_Free");
}

// A stiffer strip under a shallower, weaker DisForce.
TParameters OtherStrip() {
  TParameters p = test::kSweepShort;
  p.StretchModulus = 2e6;
  p.DisForceFraction = 0.25;
  p.DisForceScale = 4;
  return p;
}

INSTANTIATE_TEST_SUITE_P(ParametersAndToggles, FastStepLongRun,
                         testing::Combine(testing::Values(test::kWindowDefaults, test::kSweepLong, test::kSweepShort,
                                                          OtherStrip()),
                                          testing::ValuesIn(kAllToggles)),
                         LongRunName);

// One run of the measurement sweep: press with the DisForce under settling
// damping until SimTime > 1.5 s, release, and run on for 0.1 s.
TEST(FastStepSweep, EqualsReferenceOverAWholeRun) {
  TModel start;
  ResetModel(start, test::kSweepShort);
  Lockstep run(start, Ways::StepOnly);
  run.Change([](TModel& m) {
    m.DisForceOn = true;
    m.StartPosForceOn = true;
  });
  ASSERT_TRUE(run.RunBatchesUntil(100, [](const TModel& m) { return m.SimTime > 1.5; }));
  run.Change([](TModel& m) {
    m.DisForceOn = false;
    m.StartPosForceOn = false;
    m.SimTime = 0;
  });
  ASSERT_TRUE(run.RunBatchesUntil(100, [](const TModel& m) { return m.SimTime > 0.1; }));
  EXPECT_GT(run.Steps(), 1600000);
}

// --- Rings of other sizes ----------------------------------------------------

struct RingCase {
  int nodes;
  double timeStep;  // s
  TParameters params;
  long steps;  // a fault (the reference's, at the same step) ends the run sooner
  TBendLaw law = TBendLaw::Notch;
};

void PrintTo(const RingCase& c, std::ostream* os) {
  *os << c.nodes << " nodes, dt " << c.timeStep << ", ";
  PrintTo(c.params, os);
}

// A ring of c.nodes pressed under its load with the settling damping and the
// DisForce on, then released halfway: every step as the reference's.
void RunRing(const RingCase& c) {
  TModel start;
  start.Resolution = {c.nodes, c.timeStep, c.law};
  ResetModel(start, c.params);
  ToggleLoad(start);
  ToggleStartPosForce(start);
  ToggleDisForce(start);
  Lockstep run(start);
  for (long k = 0; k < c.steps; ++k) {
    if (k == c.steps / 2) run.Change([](TModel& m) { m.DisForceOn = m.StartPosForceOn = false; });
    ASSERT_TRUE(run.Step());
    if (!run.Fault().empty()) break;
  }
}

// Test names: the node count and the parameter set.
std::string RingName(const testing::TestParamInfo<RingCase>& info) {
  const RingCase& c = info.param;
  const char* const names[] = {"Window", "SweepLong", "SweepShort"};
  const TParameters sets[] = {test::kWindowDefaults, test::kSweepLong, test::kSweepShort};
  std::string name = "Other";
  for (int i = 0; i < 3; ++i)
    if (c.params == sets[i]) name = names[i];
  return std::to_string(c.nodes) + "Nodes_" + name + (c.law == TBendLaw::Ramp ? "_Ramp" : "");
}

// The node counts where the kernels' layout changes: the smallest ring, the
// rings around one block of 24 lanes (40 nodes) and one chunk of 24 slots
// (46), around two and three blocks, and the largest (ten blocks); a short
// run each.
class FastStepRings : public testing::TestWithParam<RingCase> {};

TEST_P(FastStepRings, EqualsReferenceAfterEveryStep) { RunRing(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Layouts, FastStepRings,
    testing::Values(RingCase{12, 1e-6, test::kSweepLong, 1000}, RingCase{14, 1e-6, test::kSweepLong, 1000},
                    RingCase{38, 1e-6, test::kSweepLong, 1000}, RingCase{42, 1e-6, test::kSweepLong, 1000},
                    RingCase{44, 1e-6, test::kSweepLong, 1000}, RingCase{46, 1e-6, test::kSweepLong, 1000},
                    RingCase{48, 1e-6, test::kSweepLong, 1000}, RingCase{82, 1e-6, test::kSweepLong, 1000},
                    RingCase{84, 1e-6, test::kSweepLong, 1000}, RingCase{400, 1e-6, test::kSweepLong, 1000},
                    // Too coarse a time step for these: the ring
                    // blows up within some hundred steps, and
                    // the fast steps name the same fault.
                    RingCase{160, 1e-6, test::kWindowDefaults, 1000}, RingCase{400, 1e-6, test::kSweepShort, 1000},
                    // The ramp bending law, whose joints near straight push
                    // in every lane, and rings whose dead zone is not the
                    // literal one of 40 nodes.
                    RingCase{40, 1e-6, test::kSweepLong, 3000, TBendLaw::Ramp},
                    RingCase{40, 1e-6, test::kWindowDefaults, 3000, TBendLaw::Ramp},
                    RingCase{84, 1e-6, test::kSweepLong, 3000, TBendLaw::Ramp},
                    RingCase{12, 1e-6, test::kSweepShort, 3000, TBendLaw::Ramp}),
    RingName);

// Long runs at the resolutions of the convergence studies, with parameters
// stable there.
class FastStepLongRunRings : public testing::TestWithParam<RingCase> {};

TEST_P(FastStepLongRunRings, EqualsReferenceAfterEveryStep) { RunRing(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Resolutions, FastStepLongRunRings,
                         testing::Values(RingCase{80, 1e-6, test::kSweepLong, 300000},
                                         RingCase{80, 1e-6, test::kWindowDefaults, 200000},
                                         RingCase{160, 1e-6, test::kSweepLong, 300000},
                                         RingCase{160, 1e-6, test::kSweepShort, 200000}),
                         RingName);

// --- Hand-placed joints and faults ------------------------------------------

// A power-of-two SegLen keeps the hand-placed cross products exact.
constexpr double kGridSegLen = 0x1p-7;

// Places nodes 9, 10, 11 so that the joint at node 10 has the edges
// (SegLen, 0) and e2 exactly, on a ring whose SegLen is kGridSegLen.
void PlaceJoint(TModel& m, TVec2 e2) {
  m.SegLen = kGridSegLen;
  m.Pos[9] = {0.25, 0.0};
  m.Pos[10] = {0.25 + kGridSegLen, 0.0};
  m.Pos[11] = {0.25 + kGridSegLen + e2.X, e2.Y};
}

struct StateCase {
  const char* name;
  std::function<void(TModel&)> setup;  // on a ring reset with the window's defaults
  const char* fault;                   // the reference's error text, or nullptr for none
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class FastStepStates : public testing::TestWithParam<StateCase> {};

// One step from a hand-made state: the reference's fault (or none) and the
// reference's state, bit for bit.
TEST_P(FastStepStates, OneStepAsTheReference) {
  TModel start = test::DefaultRing();
  GetParam().setup(start);
  Lockstep run(start);
  ASSERT_TRUE(run.Step());
  EXPECT_EQ(run.Fault(), GetParam().fault ? GetParam().fault : "");
  if (GetParam().fault) {
    EXPECT_EQ(run.Reference().SimTime, start.SimTime);
  }
  // And the same on from there while nothing faults.
  for (int k = 0; k < 200 && run.Fault().empty(); ++k) ASSERT_TRUE(run.Step());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FastStepStates,
    testing::Values(
        // The straight-joint test skips a joint entirely, at and below the bound.
        StateCase{"StraightJoint",
                  [](TModel& m) {
                    PlaceJoint(m, {kGridSegLen, 0.0});
                  },
                  nullptr},
        StateCase{"JointAtStraightBound",
                  [](TModel& m) {
                    PlaceJoint(m, {kGridSegLen, kGridSegLen * kGridSegLen / 1000 / kGridSegLen});
                  },
                  nullptr},
        StateCase{"JointJustAboveStraightBound",
                  [](TModel& m) {
                    PlaceJoint(m, {kGridSegLen, std::nextafter(kGridSegLen * kGridSegLen / 1000 / kGridSegLen, 1.0)});
                  },
                  nullptr},
        // The ramp law pushes at straight and nearly straight joints too.
        StateCase{"RampStraightJoint",
                  [](TModel& m) {
                    m.RampInvBand = 1 / DeadZoneCurvature(m.Radius);
                    PlaceJoint(m, {kGridSegLen, 0.0});
                  },
                  nullptr},
        StateCase{"RampJointInTheBand",
                  [](TModel& m) {
                    m.RampInvBand = 1 / DeadZoneCurvature(m.Radius);
                    PlaceJoint(m, {kGridSegLen, kGridSegLen * kGridSegLen / 3000 / kGridSegLen});
                  },
                  nullptr},
        // Turns beyond a quarter are clamped; a turn of exactly SegLen^2 is
        // not, and takes the arcsine of exactly -1, which is no fault.
        StateCase{"QuarterTurn",
                  [](TModel& m) {
                    PlaceJoint(m, {0.0, -kGridSegLen});
                  },
                  nullptr},
        StateCase{"SharpTurnClamped",
                  [](TModel& m) {
                    PlaceJoint(m, {0.0, -2 * kGridSegLen});
                  },
                  nullptr},
        StateCase{"SharpTurnOtherSense",
                  [](TModel& m) {
                    PlaceJoint(m, {-kGridSegLen, 3 * kGridSegLen});
                  },
                  nullptr},
        // A straight joint next to a zero-length edge: the stretch law faults,
        // the bend law's skipped lanes add nothing of their own.
        StateCase{"CoincidentNodes", [](TModel& m) { m.Pos[6] = m.Pos[5]; }, "Floating point division by zero"},
        StateCase{"ZeroLength",
                  [](TModel& m) {
                    ResetModel(m, TParameters{0, 0.12, 0.00165, 3900});
                  },
                  "Invalid floating point operation"},
        StateCase{"LoadCancellingNodeMass", [](TModel& m) { m.AttachedLoad = -m.NodeMass; },
                  "Floating point division by zero"},
        StateCase{"FarFlungNode",
                  [](TModel& m) {
                    m.Pos[7] = {1e200, 1e200};
                  },
                  "Floating point overflow"},
        // Off the axis, the pushes on node 0 from its two sides no longer
        // mirror each other, so the order of their sums shows.
        StateCase{"AxisNodesOffTheAxis",
                  [](TModel& m) {
                    m.Pos[0].X = 0.002;
                    m.Vel[0].X = 0.3;
                    m.Pos[20].X = -0.001;
                  },
                  nullptr},
        StateCase{"FastMovingNodes",
                  [](TModel& m) {
                    for (int i = 0; i <= 20; ++i) m.Vel[i] = {std::sin(7.0 * i) * 40, std::cos(3.0 * i) * 40};
                  },
                  nullptr},
        // Strain rates and rotation rates too close to zero for the quotients
        // without the divider: the divider takes over, for the whole step.
        StateCase{"TinyVelocities",
                  [](TModel& m) {
                    for (int i = 0; i <= 20; ++i) m.Vel[i] = {1e-200 * std::sin(7.0 * i), 1e-200 * std::cos(3.0 * i)};
                  },
                  nullptr},
        // An edge whose length has an all-ones significand (where the
        // estimate's refined reciprocal is an ulp off), and one too short for
        // the estimate's range: the divider takes over.
        StateCase{"AllOnesEdgeLength",
                  [](TModel& m) {
                    const double length = 0x1.fffffffffffffp-8;
                    m.Pos[1] = {length, m.Pos[1].Y};
                    m.Pos[2] = {2 * length, m.Pos[1].Y};
                  },
                  nullptr},
        StateCase{"VeryShortEdge",
                  [](TModel& m) {
                    m.Pos[5] = {0.0, 0.05};
                    m.Pos[6] = {1e-160, 0.05};
                  },
                  nullptr},
        // Outside the fast step's parameter range the reference runs, once.
        StateCase{"HugeBendCoeff", [](TModel& m) { m.BendCoeff = 1e40; }, nullptr},
        StateCase{"TinyDissip", [](TModel& m) { m.Dissip = 1e-300; }, nullptr},
        StateCase{"TinyRing",
                  [](TModel& m) {
                    ResetModel(m, TParameters{1e-40, 0.12, 0.00165, 3900});
                  },
                  nullptr}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ringjump
