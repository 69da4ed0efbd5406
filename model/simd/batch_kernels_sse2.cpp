// The batched step's kernel for SSE2: a register of 2 rings, and blocks of
// 4 slots for the laws; every quotient by the divider, as SSE2 has no fused
// multiply-add.
#include "batch_impl.h"
#include "lanes.h"

namespace ringjump {

const TBatchKernels kBatchKernelsSse2{StepLanes<TLanes<2, 1>, TLanes<2, 4>>, 2, 4};

}  // namespace ringjump
