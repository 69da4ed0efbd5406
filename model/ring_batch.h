#pragma once
// Many rings of one node count stepped together, one ring per SIMD lane: a
// study's runs without the shuffles that spreading one ring over the lanes
// needs. Every ring's step is bit for bit its step alone (StepModel), and a
// step that faults in one ring names the fault for that ring alone.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/physics/state.h"

namespace ringjump {

struct TBatchKernels;

class TRingBatch {
 public:
  // Room for at least `rings` rings, stepped by the named way: "avx512f"
  // or "avx2" at the block size this CPU's family takes, a block size named
  // too ("avx2/4"), "sse2" or "scalar"; empty: the widest this CPU runs.
  // Every way gives the same bits. Lanes() may be more than asked for: a
  // whole number of the way's registers.
  explicit TRingBatch(int rings, std::string_view way = {});
  ~TRingBatch();
  TRingBatch(const TRingBatch&) = delete;
  TRingBatch& operator=(const TRingBatch&) = delete;

  // The ways this build has and this CPU runs, widest first ("scalar"
  // last), each wide one at every block size ("avx2/2", "avx2/3", ...).
  static std::vector<std::string> Ways();
  // The rings a batch of the widest way this CPU runs holds.
  static int PreferredLanes();

  int Lanes() const { return lanes_; }
  const char* Way() const;

  // Whether m can join the rings already here: the same node count and bend
  // law (every ring a reset has given nodes can).
  bool Fits(const TModel& m) const;
  // Puts m into the lane, which becomes busy. The first ring put sets the
  // node count and bend law; idle lanes hold a copy of it.
  void Put(int lane, const TModel& m);
  // Frees the lane: its ring is then stepped for nothing and its faults are
  // ignored.
  void Free(int lane);
  bool Busy(int lane) const { return busy_[lane]; }

  // The lane's ring as it stands (its nodes copied out of the batch). To
  // change the ring (a toggle, the clock), change the copy and Put it back.
  const TModel& Ring(int lane);

  // One component of a lane's nodes, slot by slot, where the batch keeps it.
  struct TLaneColumn {
    const double* First;
    std::ptrdiff_t Stride;  // doubles from one slot to the next
    double operator[](int slot) const { return First[slot * Stride]; }
  };

  // The lane's ring read in place, without copying its nodes out: its model
  // and clock, and its nodes' heights and vertical velocities.
  const TRingModel& Model(int lane) const { return rings_[lane]; }
  double SimTime(int lane) const { return rings_[lane].SimTime; }
  TLaneColumn PosY(int lane) const;
  TLaneColumn VelY(int lane) const;

  // One time step of every ring. A busy ring whose step faults is left as
  // its own step left it (ArithmeticError's text in Fault) and its lane is
  // freed; returns whether some ring faulted.
  bool Step();
  const std::string& Fault(int lane) const { return faults_[lane]; }

 private:
  struct TStore;
  void Load(int lane);
  void ReplayStep();

  const TBatchKernels* kernels_;
  int lanes_ = 0;
  std::unique_ptr<TStore> store_;
  std::vector<TModel> rings_;  // per lane: the ring's other fields; its nodes are up to date after Ring()
  std::vector<bool> busy_;
  std::vector<std::string> faults_;
  bool started_ = false;
  TModel idle_;  // what idle lanes step
};

}  // namespace ringjump
