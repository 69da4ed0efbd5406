// The batched step's kernel for AVX-512F: 8 doubles a register, one register
// a lane block (two, for more independent chains, measured no faster).
#include "batch_impl.h"
#include "dividers.h"
#include "lanes.h"

namespace ringjump {

const TBatchKernels kBatchKernelsAvx512{StepLanes<TLanes<8, 1>, TFmaDivider>, 8};

}  // namespace ringjump
