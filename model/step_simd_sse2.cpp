// The fast step's kernels, two lanes wide: SSE2, which every x86-64 CPU has.
#include "step_kernels_impl.h"

namespace ringjump {

const TStepKernels kKernelsSse2{Forces<TLanes<2, kRingEdges / 2>>, Integrate<TLanes<2, kRingEdges / 2>>};

}  // namespace ringjump
