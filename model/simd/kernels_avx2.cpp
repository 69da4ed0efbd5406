// The fast step's kernels, four lanes wide: compiled with -mavx2 -mfma
// (without contraction, so that a fused multiply-add appears only where the
// division routines ask for one).
#include "kernels_impl.h"

namespace ringjump {

namespace {
using TBlock = TLanes<4, kBlockLanes / 4>;
}

const TStepKernels kKernelsAvx2{{Forces<TBlock, TFmaDivider, 0>, Forces<TBlock, TDivider, 0>,
                                 Forces<TBlock, TEstimateDivider, 0>, Integrate<TBlock, 0>},
                                {Forces<TBlock, TFmaDivider, kNodeSlots>, Forces<TBlock, TDivider, kNodeSlots>,
                                 Forces<TBlock, TEstimateDivider, kNodeSlots>, Integrate<TBlock, kNodeSlots>},
                                Reciprocals<TBlock, true>,
                                Quotients<TBlock, true>};

}  // namespace ringjump
