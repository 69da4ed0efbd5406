// The batched step's kernel for AVX-512F: 8 doubles a register, 2 registers
// a lane block, so that the long chains of divisions and square roots of
// independent rings overlap.
#include "batch_impl.h"
#include "dividers.h"
#include "lanes.h"

namespace ringjump {

const TBatchKernels kBatchKernelsAvx512{StepLanes<TLanes<8, 2>, TFmaDivider>, 16};

}  // namespace ringjump
