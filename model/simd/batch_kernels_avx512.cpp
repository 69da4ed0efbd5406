// The batched step's kernel for AVX-512F: a register of 8 rings, and blocks
// of 3 slots for the laws (thirty-two registers hold them).
#include "batch_impl.h"
#include "dividers.h"
#include "lanes.h"

namespace ringjump {

const TBatchKernels kBatchKernelsAvx512{StepLanes<TLanes<8, 1>, TLanes<8, 3>, TFmaDivider>, 8};

}  // namespace ringjump
