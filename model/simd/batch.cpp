// The batched step's driver: the rings' arrays, the choice of kernel, and the
// replay of a faulting step ring by ring through the reference step, which
// names the fault of the ring that faulted and gives the others the bits the
// kernel gave them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "batch_impl.h"
#include "cpu_features.h"
#include "model/arith/fault.h"
#include "model/physics/external.h"
#include "model/ring_batch.h"
#include "model/step/step.h"

namespace ringjump {

// Where no SIMD kernel is built, and to test the kernel's order of
// operations alone: one ring at a time.
const TBatchKernels kBatchKernelsScalar{StepLanes<double>, 1, 1};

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

// Every kernel, widest first, each wide instruction set with every block
// size built ("avx2/3": blocks of 3 slots).
const TWay kWays[] = {
    {"avx512f/3", HasAvx512f, kBatchKernelsAvx512Slots3},
    {"avx512f/4", HasAvx512f, kBatchKernelsAvx512Slots4},
    {"avx512f/5", HasAvx512f, kBatchKernelsAvx512Slots5},
    {"avx512f/6", HasAvx512f, kBatchKernelsAvx512Slots6},
    {"avx2/2", HasAvx2AndFma, kBatchKernelsAvx2Slots2},
    {"avx2/3", HasAvx2AndFma, kBatchKernelsAvx2Slots3},
    {"avx2/4", HasAvx2AndFma, kBatchKernelsAvx2Slots4},
    {"sse2", Always, kBatchKernelsSse2},
    {"scalar", Always, kBatchKernelsScalar},
};

// The block size a wide instruction set takes on a CPU family, as measured
// on a CPU of that family (scripts/tune-batch, docs/speed.md); the first
// entry that matches wins, and each set's last entry serves every other CPU.
// The blocks change no bit of any result, only the time.
struct TTuning {
  std::string_view Set;
  const char* Vendor;  // nullptr: any
  unsigned Family;
  int Slots;
};
constexpr TTuning kTunings[] = {
    // AMD Zen 3 (EPYC 7003), sixteen 256-bit registers, 2027-01-02: 383 ns
    // per ring-step with 2 slots (the units wait on the laws' chains), 353
    // with 3, 354 with 4 (spills eat what the fourth chain gains).
    {"avx2", "AuthenticAMD", 0x19, 3},
    {"avx2", nullptr, 0, 3},
    // Not yet measured on a CPU of any family: the AVX2 choice.
    {"avx512f", nullptr, 0, 3},
};

// The kernel's name for an instruction set ("avx2"), with its block size
// for this CPU ("avx2/3"); any other name as it is.
std::string TunedName(std::string_view name) {
  static const cpu::TCpuFamily kCpu = cpu::CpuFamily();
  for (const TTuning& t : kTunings)
    if (t.Set == name && (!t.Vendor || (kCpu.Vendor == t.Vendor && kCpu.Family == t.Family)))
      return std::string(name) + "/" + std::to_string(t.Slots);
  return std::string(name);
}
#else
const TWay kWays[] = {{"scalar", Always, kBatchKernelsScalar}};

std::string TunedName(std::string_view name) { return std::string(name); }
#endif

// The parameters for which the quotients without the divider are exact
// (simd/dividers.h), as the single-ring fast step accepts them.
bool ModerateRing(const TModel& m) {
  const auto moderate = [](double x) { return std::fabs(x) >= 1e-30 && std::fabs(x) <= 1e30; };
  const auto zeroOrModerate = [&](double x) { return x == 0.0 || moderate(x); };
  return m.SegLen > 0 && moderate(m.SegLen) && m.NodeMass > 0 && moderate(m.NodeMass) && zeroOrModerate(m.BendCoeff) &&
         zeroOrModerate(m.Dissip) && zeroOrModerate(m.StretchModulus) && zeroOrModerate(m.AreaMoment);
}

// The order of the reference's force passes (laws::RunForcePasses) for a
// ring of n slots, as the kernels take it (TBatchPlan), from the passes'
// description.
struct TPlanTables {
  // (blockLanes: the kernel's lane count, the entries' width in the work area.)
  TPlanTables(int n, int blockLanes) {
    for (const laws::TElements kind : {laws::TElements::Segments, laws::TElements::Joints}) {
      TList& list = Lists[static_cast<int>(kind)];
      laws::ForEachElement(kind, n, [&](int e) {
        list.First.push_back(e);
        list.Second.push_back(laws::NextSlot(n, e));
      });
    }
    // Each segment's edge as the first pass reaches it, then those that only
    // joints have.
    Edges = Lists[static_cast<int>(laws::TElements::Segments)].First;
    laws::ForEachJointOnlyEdge(n, [&](int s) { Edges.push_back(s); });

    // A term: the push's x in the work area, doubled, plus 1 to subtract it.
    const auto term = [n, blockLanes](int kind, int element, bool subtract) {
      return ((kEdgeValues + 2 * kind) * n + element) * blockLanes * 2 + (subtract ? 1 : 0);
    };
    const auto terms = [&](int slot, const laws::TSlotSum& sum) {
      std::vector<std::int32_t> out;
      for (int t = 0; t < sum.Count; ++t) {
        const laws::TSumTerm& q = sum.Terms[t];
        out.push_back(term(q.Kind, (slot + q.Element + n) % n, q.Subtract));
      }
      return out;
    };
    for (int slot = 0; slot < n; ++slot) {
      const std::vector<std::int32_t> sum = terms(slot, laws::SlotSum(n, slot));
      TermStart.push_back(static_cast<std::int32_t>(Terms.size()));
      Terms.insert(Terms.end(), sum.begin(), sum.end());
    }
    TermStart.push_back(static_cast<std::int32_t>(Terms.size()));

    // The kernels add laws::kRegularSum for the regular slots, from its own
    // table.
    RegularFirst = laws::kFirstRegularSlot;
    RegularLast = laws::LastRegularSlot(n);
    for (int slot = RegularFirst; slot <= RegularLast; ++slot) {
      const auto reference = Terms.begin() + TermStart[slot], end = Terms.begin() + TermStart[slot + 1];
      if (terms(slot, laws::kRegularSum) != std::vector<std::int32_t>(reference, end))
        throw std::logic_error("the batched step's regular sum is not the reference's");
    }
  }

  TBatchPlan Plan() const {
    const auto count = [](const std::vector<std::int32_t>& v) { return static_cast<std::int32_t>(v.size()); };
    TBatchPlan plan;
    plan.EdgeCount = count(Edges);
    plan.Edges = Edges.data();
    for (int kind = 0; kind < 2; ++kind)
      plan.Elements[kind] = {count(Lists[kind].First), Lists[kind].First.data(), Lists[kind].Second.data()};
    plan.RegularFirst = RegularFirst;
    plan.RegularLast = RegularLast;
    plan.TermStart = TermStart.data();
    plan.Terms = Terms.data();
    return plan;
  }

  struct TList {
    std::vector<std::int32_t> First, Second;
  };
  TList Lists[2];  // segments and joints
  std::vector<std::int32_t> Edges, TermStart, Terms;
  std::int32_t RegularFirst = 0, RegularLast = -1;
};

// The widest way this CPU runs where `name` is empty, with its block size
// for this CPU.
const TWay& WayNamed(std::string_view name) {
  std::string wanted = TunedName(name);
  for (const TWay& w : kWays) {
    if (!w.Supported()) continue;
    if (wanted.empty()) {
      // The widest set, at the block size it takes here.
      const std::string_view way(w.Name);
      wanted = TunedName(way.substr(0, way.find('/')));
    }
    if (wanted == w.Name) return w;
  }
  throw std::invalid_argument("no batched step named " + std::string(name) + " runs here");
}

}  // namespace

// The rings' arrays (TBatchArrays) and the start of the step's nodes.
struct TRingBatch::TStore {
  TStore(int lanes, int blockLanes) : Lanes(lanes), BlockLanes(blockLanes) {
    const auto place = [lanes](std::vector<double>& values, const double*& array) {
      values.assign(lanes, 0.0);
      array = values.data();
    };
    laws::ForEachLawValue(place, Law, Arrays.Law);
    laws::ForEachStageValue(place, Stage, Arrays.Stage);
    Moderate.assign(lanes, 0.0);
    Arrays.Lanes = lanes;
    BlockBusy.assign(lanes / blockLanes, 0);
    Arrays.BlockBusy = BlockBusy.data();
  }

  // The node arrays, the step's order and its work area for rings of `slots`
  // slots.
  void Plan(int slots) {
    Slots = slots;
    Arrays.Slots = slots;
    Arrays.BlockStride = 6 * ComponentDoubles();
    Nodes = Aligned(NodeStore, static_cast<std::size_t>(6) * slots * Lanes);
    Start = Aligned(StartStore, static_cast<std::size_t>(4) * slots * Lanes);
    double** const arrays[] = {&Arrays.PosX, &Arrays.PosY, &Arrays.VelX, &Arrays.VelY, &Arrays.AccX, &Arrays.AccY};
    for (int c = 0; c < 6; ++c) *arrays[c] = Component(c, 0, 0);
    Tables = std::make_unique<TPlanTables>(slots, BlockLanes);
    Arrays.Plan = Tables->Plan();
    Arrays.Scratch = Aligned(Scratch, static_cast<std::size_t>(kScratchArrays) * slots * BlockLanes);
  }

  // Whether some lane of lane l's block holds a ring to step.
  void MarkBlock(int l, const std::vector<bool>& busy) {
    const int first = l / BlockLanes * BlockLanes;
    BlockBusy[l / BlockLanes] =
        std::any_of(busy.begin() + first, busy.begin() + first + BlockLanes, [](bool b) { return b; });
  }
  // Doubles of one component of a lane block.
  std::ptrdiff_t ComponentDoubles() const { return static_cast<std::ptrdiff_t>(Slots) * BlockLanes; }
  // The node arrays' component c (Pos, Vel, Acc, x and y) for slot s, lane l.
  double* Component(int c, int s, int l) const {
    return Nodes + l / BlockLanes * Arrays.BlockStride + c * ComponentDoubles() +
           static_cast<std::ptrdiff_t>(s) * BlockLanes + l % BlockLanes;
  }
  // The start of the step's Pos and Vel (components 0 .. 3) likewise.
  double* StartComponent(int c, int s, int l) const {
    return Start + (l / BlockLanes * 4 + c) * ComponentDoubles() + static_cast<std::ptrdiff_t>(s) * BlockLanes +
           l % BlockLanes;
  }

  void Write(int l, const TModel& m) {
    for (int s = 0; s < m.NodeCount; ++s) {
      *Component(0, s, l) = m.Pos[s].X;
      *Component(1, s, l) = m.Pos[s].Y;
      *Component(2, s, l) = m.Vel[s].X;
      *Component(3, s, l) = m.Vel[s].Y;
      *Component(4, s, l) = m.Acc[s].X;
      *Component(5, s, l) = m.Acc[s].Y;
    }
    const auto put = [l](std::vector<double>& values, double value) { values[l] = value; };
    laws::ForEachLawValue(put, Law, laws::LawParams<double>(m, /*reciprocals=*/true));
    laws::ForEachStageValue(put, Stage, laws::StageValues<double>(m));
    Moderate[l] = ModerateRing(m) ? 1.0 : 0.0;
  }

  void Read(int l, TModel& m) const {
    for (int s = 0; s < m.NodeCount; ++s) {
      m.Pos[s] = {*Component(0, s, l), *Component(1, s, l)};
      m.Vel[s] = {*Component(2, s, l), *Component(3, s, l)};
      m.Acc[s] = {*Component(4, s, l), *Component(5, s, l)};
    }
  }

  // Pos and Vel of the integrated slots of the blocks that step, all that a
  // replay needs.
  void SaveStart() {
    const std::size_t count = static_cast<std::size_t>(Slots - 4) * BlockLanes;
    for (int l = 0; l < Lanes; l += BlockLanes)
      if (BlockBusy[l / BlockLanes] != 0)
        for (int c = 0; c < 4; ++c) std::copy_n(Component(c, 0, l), count, StartComponent(c, 0, l));
  }
  void StartOf(int l, TModel& m) const {
    for (int s = 0; s <= m.NodeCount - 5; ++s) {
      m.Pos[s] = {*StartComponent(0, s, l), *StartComponent(1, s, l)};
      m.Vel[s] = {*StartComponent(2, s, l), *StartComponent(3, s, l)};
    }
  }

  // `count` zeros in `store`, from a cache line's start (so that no
  // register's load or store straddles two lines).
  static double* Aligned(std::vector<double>& store, std::size_t count) {
    constexpr std::size_t kLine = 64 / sizeof(double);
    store.assign(count + kLine, 0.0);
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(store.data()) / sizeof(double) % kLine;
    return store.data() + (kLine - misalignment) % kLine;
  }

  int Lanes;
  int BlockLanes;  // the kernel's lane count
  int Slots = 0;
  TBatchArrays Arrays;
  std::unique_ptr<TPlanTables> Tables;
  std::vector<double> NodeStore, StartStore, Scratch;
  double* Nodes = nullptr;
  double* Start = nullptr;
  std::vector<unsigned char> BlockBusy;
  // Per lane: the values that the kernels read, and whether the ring's are
  // moderate (ModerateRing).
  laws::TLawParams<std::vector<double>> Law;
  laws::TStageValues<std::vector<double>> Stage;
  std::vector<double> Moderate;
};

TRingBatch::TRingBatch(int rings, std::string_view way) : kernels_(&WayNamed(way).Kernels) {
  const int unit = kernels_->Lanes;
  lanes_ = std::max(1, (rings + unit - 1) / unit) * unit;
  store_ = std::make_unique<TStore>(lanes_, unit);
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
         (!started_ || (m.NodeCount == idle_.NodeCount && (m.RampInvBand > 0) == store_->Arrays.Law.Ramp));
}

void TRingBatch::Put(int lane, const TModel& m) {
  if (!Fits(m)) throw std::invalid_argument("a ring of another node count or bend law than the batch's");
  if (!started_) {
    started_ = true;
    store_->Plan(m.NodeCount);
    store_->Arrays.Law.Ramp = m.RampInvBand > 0;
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
  store_->MarkBlock(lane, busy_);
  faults_[lane].clear();
}

void TRingBatch::Free(int lane) {
  busy_[lane] = false;
  store_->MarkBlock(lane, busy_);
  if (started_) store_->Write(lane, idle_);
}

const TModel& TRingBatch::Ring(int lane) {
  if (busy_[lane]) store_->Read(lane, rings_[lane]);
  return rings_[lane];
}

// (Components 1 and 3 of the node arrays, Pos.Y and Vel.Y. A free lane's
// ring is the one it had when it was freed, in rings_.)
TRingBatch::TLaneColumn TRingBatch::PosY(int lane) const {
  if (!busy_[lane]) return {&rings_[lane].Pos[0].Y, 2};
  return {store_->Component(1, 0, lane), store_->BlockLanes};
}
TRingBatch::TLaneColumn TRingBatch::VelY(int lane) const {
  if (!busy_[lane]) return {&rings_[lane].Vel[0].Y, 2};
  return {store_->Component(3, 0, lane), store_->BlockLanes};
}

bool TRingBatch::Step() {
  if (!started_) return false;
  store_->SaveStart();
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
      store_->MarkBlock(l, busy_);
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
