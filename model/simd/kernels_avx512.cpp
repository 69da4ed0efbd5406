// The fast step's kernels, eight lanes wide: compiled with -mavx512f, whose
// fused multiply-adds the division routines use.
#include "kernels_impl.h"

namespace ringjump {

namespace {
using TBlock = TLanes<8, kBlockLanes / 8>;
}

const TStepKernels kKernelsAvx512{{Forces<TBlock, TFmaDivider, 0>, Forces<TBlock, TDivider, 0>,
                                   Forces<TBlock, TEstimateDivider, 0>, Integrate<TBlock, 0>},
                                  {Forces<TBlock, TFmaDivider, kNodeSlots>, Forces<TBlock, TDivider, kNodeSlots>,
                                   Forces<TBlock, TEstimateDivider, kNodeSlots>, Integrate<TBlock, kNodeSlots>},
                                  Reciprocals<TBlock, true>,
                                  Quotients<TBlock, true>};

}  // namespace ringjump
