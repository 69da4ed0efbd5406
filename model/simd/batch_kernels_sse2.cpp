// The batched step's kernel for SSE2: 2 doubles a register, 4 registers
// a lane block, so that the long chains of divisions and square roots of
// independent rings overlap.
#include "batch_impl.h"
#include "lanes.h"

namespace ringjump {

const TBatchKernels kBatchKernelsSse2{StepLanes<TLanes<2, 4>>, 8};

}  // namespace ringjump
