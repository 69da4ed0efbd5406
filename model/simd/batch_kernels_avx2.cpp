// The batched step's kernel for AVX2: 4 doubles a register, 2 registers
// a lane block, so that the long chains of divisions and square roots of
// independent rings overlap.
#include "batch_impl.h"
#include "dividers.h"
#include "lanes.h"

namespace ringjump {

const TBatchKernels kBatchKernelsAvx2{StepLanes<TLanes<4, 2>, TFmaDivider>, 8};

}  // namespace ringjump
