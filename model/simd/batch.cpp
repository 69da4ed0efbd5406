// The batched step's driver: the rings' arrays, the choice of kernel, and the
// replay of a faulting step ring by ring through the reference step, which
// names the fault of the ring that faulted and gives the others the bits the
// kernel gave them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "batch_impl.h"
#include "cpu_features.h"
#include "model/arith/fault.h"
#include "model/physics/external.h"
#include "model/ring_batch.h"
#include "model/step/step.h"

namespace ringjump {

// Where no SIMD kernel is built, and to test the kernel's order of
// operations alone: one ring at a time.
const TBatchKernels kBatchKernelsScalar{StepLanes<double>, 1};

namespace {

struct TWay {
  const char* Name;
  bool (*Supported)();
  const TBatchKernels& Kernels;
};

bool Always() { return true; }

#if defined(RINGJUMP_FAST_STEP) && defined(__x86_64__)
using cpu::HasAvx2AndFma;
using cpu::HasAvx512f;

const TWay kWays[] = {
    {"avx512f", HasAvx512f, kBatchKernelsAvx512},
    {"avx2", HasAvx2AndFma, kBatchKernelsAvx2},
    {"sse2", Always, kBatchKernelsSse2},
    {"scalar", Always, kBatchKernelsScalar},
};
#else
const TWay kWays[] = {{"scalar", Always, kBatchKernelsScalar}};
#endif

// The parameters for which the quotients without the divider are exact
// (simd/dividers.h), as the single-ring fast step accepts them.
bool ModerateRing(const TModel& m) {
  const auto moderate = [](double x) { return std::fabs(x) >= 1e-30 && std::fabs(x) <= 1e30; };
  const auto zeroOrModerate = [&](double x) { return x == 0.0 || moderate(x); };
  return m.SegLen > 0 && moderate(m.SegLen) && m.NodeMass > 0 && moderate(m.NodeMass) && zeroOrModerate(m.BendCoeff) &&
         zeroOrModerate(m.Dissip) && zeroOrModerate(m.AreaMoment);
}

const TWay& WayNamed(std::string_view name) {
  for (const TWay& w : kWays)
    if (w.Supported() && (name.empty() || name == w.Name)) return w;
  throw std::invalid_argument("no batched step named " + std::string(name) + " runs here");
}

}  // namespace

// The rings' arrays (TBatchArrays) and the start of the step's nodes.
struct TRingBatch::TStore {
  explicit TStore(int lanes) : Lanes(lanes), Nodes(6 * SlotsOf(lanes)), Start(4 * SlotsOf(lanes)) {
    for (auto* v : Params()) v->assign(lanes, 0.0);
    Arrays.Lanes = lanes;
    double* p = Nodes.data();
    for (double** a : {&Arrays.PosX, &Arrays.PosY, &Arrays.VelX, &Arrays.VelY, &Arrays.AccX, &Arrays.AccY}) {
      *a = p;
      p += SlotsOf(lanes);
    }
    Arrays.SegLen = SegLen.data();
    Arrays.InvSegLen = InvSegLen.data();
    Arrays.InvNodeMass = InvNodeMass.data();
    Arrays.NodeMass = NodeMass.data();
    Arrays.BendCoeff = BendCoeff.data();
    Arrays.Dissip = Dissip.data();
    Arrays.DissipArea = DissipArea.data();
    Arrays.StraightBound = StraightBound.data();
    Arrays.SegLenSq = SegLenSq.data();
    Arrays.ClampedCross = ClampedCross.data();
    Arrays.StandInCross = StandInCross.data();
    Arrays.RampInvBand = RampInvBand.data();
    Arrays.SettleRate = SettleRate.data();
    Arrays.AttachedLoad = AttachedLoad.data();
    Arrays.Radius = Radius.data();
    Arrays.RingLength = RingLength.data();
    Arrays.TimeStep = TimeStep.data();
    Arrays.HalfTimeStepSq = HalfTimeStepSq.data();
    Arrays.Settle = Settle.data();
    Arrays.DisForce = DisForce.data();
  }
  std::vector<std::vector<double>*> Params() {
    return {&SegLen,       &InvSegLen,     &InvNodeMass, &Moderate,     &NodeMass,       &BendCoeff,   &Dissip,
            &DissipArea,   &StraightBound, &SegLenSq,    &ClampedCross, &StandInCross,   &RampInvBand, &SettleRate,
            &AttachedLoad, &Radius,        &RingLength,  &TimeStep,     &HalfTimeStepSq, &Settle,      &DisForce};
  }

  // The node arrays' six components for slot s, lane l.
  double* Component(int c, int s, int l) {
    return Nodes.data() + (static_cast<std::ptrdiff_t>(c) * kMaxSlots + s) * Lanes + l;
  }
  // Doubles of one component of every slot.
  static std::size_t SlotsOf(int lanes) { return static_cast<std::size_t>(kMaxSlots) * lanes; }

  void Write(int l, const TModel& m) {
    for (int s = 0; s < m.NodeCount; ++s) {
      *Component(0, s, l) = m.Pos[s].X;
      *Component(1, s, l) = m.Pos[s].Y;
      *Component(2, s, l) = m.Vel[s].X;
      *Component(3, s, l) = m.Vel[s].Y;
      *Component(4, s, l) = m.Acc[s].X;
      *Component(5, s, l) = m.Acc[s].Y;
    }
    const laws::TLawParams<double> p = laws::LawParams<double>(m.SegLen, m.NodeMass, m.BendCoeff, m.Dissip,
                                                               m.AreaMoment, {m.StraightDivisor, m.RampInvBand});
    SegLen[l] = p.SegLen;
    InvSegLen[l] = 1.0 / m.SegLen;
    InvNodeMass[l] = 1.0 / m.NodeMass;
    Moderate[l] = ModerateRing(m) ? 1.0 : 0.0;
    NodeMass[l] = p.NodeMass;
    BendCoeff[l] = p.BendCoeff;
    Dissip[l] = p.Dissip;
    DissipArea[l] = p.DissipArea;
    StraightBound[l] = p.StraightBound;
    SegLenSq[l] = p.SegLenSq;
    ClampedCross[l] = p.ClampedCross;
    StandInCross[l] = p.StandInCross;
    RampInvBand[l] = p.RampInvBand;
    SettleRate[l] = laws::SettleRate<double>(m);
    AttachedLoad[l] = m.AttachedLoad;
    Radius[l] = m.Radius;
    RingLength[l] = m.RingLength;
    TimeStep[l] = m.TimeStep;
    HalfTimeStepSq[l] = m.HalfTimeStepSq;
    Settle[l] = m.StartPosForceOn ? 1.0 : 0.0;
    DisForce[l] = m.DisForceOn ? 1.0 : 0.0;
  }

  void Read(int l, TModel& m) {
    for (int s = 0; s < m.NodeCount; ++s) {
      m.Pos[s] = {*Component(0, s, l), *Component(1, s, l)};
      m.Vel[s] = {*Component(2, s, l), *Component(3, s, l)};
      m.Acc[s] = {*Component(4, s, l), *Component(5, s, l)};
    }
  }

  // Pos and Vel of the integrated slots, all that a replay needs.
  void SaveStart(int slots) {
    const std::size_t count = static_cast<std::size_t>(slots - 4) * Lanes;
    for (int c = 0; c < 4; ++c) std::copy_n(Component(c, 0, 0), count, Start.data() + c * SlotsOf(Lanes));
  }
  void StartOf(int l, TModel& m) {
    for (int s = 0; s <= m.NodeCount - 5; ++s) {
      const auto at = [&](int c) { return Start[c * SlotsOf(Lanes) + static_cast<std::size_t>(s) * Lanes + l]; };
      m.Pos[s] = {at(0), at(1)};
      m.Vel[s] = {at(2), at(3)};
    }
  }

  int Lanes;
  TBatchArrays Arrays;
  std::vector<double> Nodes, Start;
  std::vector<double> SegLen, InvSegLen, InvNodeMass, Moderate, NodeMass, BendCoeff, Dissip, DissipArea, StraightBound,
      SegLenSq, ClampedCross, StandInCross, RampInvBand, SettleRate, AttachedLoad, Radius, RingLength, TimeStep,
      HalfTimeStepSq, Settle, DisForce;
};

TRingBatch::TRingBatch(int rings, std::string_view way) : kernels_(&WayNamed(way).Kernels) {
  const int unit = kernels_->Lanes;
  lanes_ = std::max(1, (rings + unit - 1) / unit) * unit;
  store_ = std::make_unique<TStore>(lanes_);
  rings_.resize(lanes_);
  busy_.assign(lanes_, false);
  faults_.resize(lanes_);
}

TRingBatch::~TRingBatch() = default;

std::vector<std::string> TRingBatch::Ways() {
  std::vector<std::string> out;
  for (const TWay& w : kWays)
    if (w.Supported()) out.emplace_back(w.Name);
  return out;
}

int TRingBatch::PreferredLanes() { return WayNamed({}).Kernels.Lanes; }

const char* TRingBatch::Way() const {
  for (const TWay& w : kWays)
    if (&w.Kernels == kernels_) return w.Name;
  return "";
}

bool TRingBatch::Fits(const TModel& m) const {
  return m.NodeCount > 0 &&
         (!started_ || (m.NodeCount == idle_.NodeCount && (m.RampInvBand > 0) == store_->Arrays.Ramp));
}

void TRingBatch::Put(int lane, const TModel& m) {
  if (!Fits(m)) throw std::invalid_argument("a ring of another node count or bend law than the batch's");
  if (!started_) {
    started_ = true;
    store_->Arrays.Slots = m.NodeCount;
    store_->Arrays.Ramp = m.RampInvBand > 0;
    // Idle lanes step a ring left to itself.
    idle_ = m;
    idle_.AttachedLoad = 0;
    idle_.StartPosForceOn = idle_.DisForceOn = false;
    for (int l = 0; l < lanes_; ++l) {
      rings_[l] = idle_;
      store_->Write(l, idle_);
    }
  }
  rings_[lane] = m;
  store_->Write(lane, m);
  busy_[lane] = true;
  faults_[lane].clear();
}

void TRingBatch::Free(int lane) {
  busy_[lane] = false;
  if (started_) store_->Write(lane, idle_);
}

const TModel& TRingBatch::Ring(int lane) {
  if (busy_[lane]) store_->Read(lane, rings_[lane]);
  return rings_[lane];
}

bool TRingBatch::Step() {
  if (!started_) return false;
  store_->SaveStart(store_->Arrays.Slots);
  store_->Arrays.Moderate =
      std::all_of(store_->Moderate.begin(), store_->Moderate.end(), [](double x) { return x > 0; });
  if (kernels_->Step(store_->Arrays)) {
    ReplayStep();
    return std::any_of(faults_.begin(), faults_.end(), [](const std::string& f) { return !f.empty(); });
  }
  for (TModel& m : rings_) m.SimTime = m.SimTime + m.TimeStep;
  return false;
}

// Some ring raised a fault flag: every busy ring steps again alone, from the
// step's start, by the reference step. Those that do not fault get the bits
// the kernel gave them; the one that does names its fault.
void TRingBatch::ReplayStep() {
  bool faulted = false;
  for (int l = 0; l < lanes_; ++l) {
    if (!busy_[l]) {
      store_->Write(l, idle_);
      continue;
    }
    TModel& m = rings_[l];
    store_->StartOf(l, m);
    try {
      StepModelReference(m);
    } catch (const ArithmeticError& e) {
      faults_[l] = e.what();
      busy_[l] = false;
      store_->Write(l, idle_);
      faulted = true;
      continue;
    }
    store_->Write(l, m);
  }
  (void)faulted;
  ClearFpFaults();
}

}  // namespace ringjump
