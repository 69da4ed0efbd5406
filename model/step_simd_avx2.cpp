// The fast step's kernels, four lanes wide: compiled with -mavx2 (never -mfma).
#include "step_kernels_impl.h"

namespace ringjump {

const TStepKernels kKernelsAvx2{Forces<TLanes<4, kRingEdges / 4>>, Integrate<TLanes<4, kRingEdges / 4>>};

}  // namespace ringjump
