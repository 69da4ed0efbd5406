// The fast step's kernels, two lanes wide: SSE2, which every x86-64 CPU has.
// SSE2 has no fused multiply-add, and an exact quotient without one (by
// splitting the operands) costs more than the divider: every quotient here
// is the divider's.
#include "kernels_impl.h"

namespace ringjump {

namespace {
using TBlock = TLanes<2, kBlockLanes / 2>;
}

const TStepKernels kKernelsSse2{
    {Forces<TBlock, TDivider, 0>, Forces<TBlock, TDivider, 0>, Forces<TBlock, TDivider, 0>, Integrate<TBlock, 0>},
    {Forces<TBlock, TDivider, kNodeSlots>, Forces<TBlock, TDivider, kNodeSlots>, Forces<TBlock, TDivider, kNodeSlots>,
     Integrate<TBlock, kNodeSlots>},
    Reciprocals<TBlock, false>,
    Quotients<TBlock, false>};

}  // namespace ringjump
