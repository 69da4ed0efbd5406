// The batched step's kernel for AVX2: a register of 4 rings, and blocks of
// 3 slots for the laws, so that three independent chains of each law
// interleave (more spill AVX2's sixteen registers: measured slower).
#include "batch_impl.h"
#include "dividers.h"
#include "lanes.h"

namespace ringjump {

const TBatchKernels kBatchKernelsAvx2{StepLanes<TLanes<4, 1>, TLanes<4, 3>, TFmaDivider>, 4};

}  // namespace ringjump
