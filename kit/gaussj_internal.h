// Internal to the kit: not installed.
//
// The two forms of gaussj's elimination, chosen in
// gaussj.cc. Not part of the kit's interface; the kit's tests call both to
// compare them.
#ifndef NMS_KIT_GAUSSJ_INTERNAL_H_
#define NMS_KIT_GAUSSJ_INTERNAL_H_

#include "kit/gaussj_fast.h"
#include "kit/nrtypes.h"

namespace nms::kit {

// gaussj after its shape checks (a n x n, b n x k): the same outputs and the
// same failure.
//
// The plain form: each step searches the rows and columns not yet pivoted
// for the pivot, then performs the exchange step (gaussj.cc).
void GaussJordanPlain(NRMat<double>& a, NRMat<double>& b);

// The fused form: the search for the next pivot runs within the exchange
// step, over each row just after its update (gaussj_fused.cc); `exchange` is
// the form of the exchange pass. The same candidates are compared in the same
// order and the same arithmetic is done, so the results are bit for bit the
// plain form's, whichever form of the pass.
void GaussJordanFused(NRMat<double>& a, NRMat<double>& b, ExchangeFn exchange);

}  // namespace nms::kit

#endif  // NMS_KIT_GAUSSJ_INTERNAL_H_
