// The fast step's kernels, eight lanes wide: compiled with -mavx512f.
#include "step_kernels_impl.h"

namespace ringjump {

const TStepKernels kKernelsAvx512{Forces<TLanes<8, kRingEdges / 8>>, Integrate<TLanes<8, kRingEdges / 8>>};

}  // namespace ringjump
