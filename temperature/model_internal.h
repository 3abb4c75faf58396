// Internal to varmik: not installed.
//
// The design matrix of the quadratic model for a caller that holds the city
// coordinates already: SetupMatCoef's work without its copies of x and y.
#ifndef NMS_TEMPERATURE_MODEL_INTERNAL_H_
#define NMS_TEMPERATURE_MODEL_INTERNAL_H_

#include "kit/nrtypes.h"

namespace nms::varmik::model {

// As SetupMatCoef(A, x, y): the same rows, the same failure.
void FillDesignMatrix(NRMat<double>& A, const NRVec<double>& x, const NRVec<double>& y);

}  // namespace nms::varmik::model

#endif  // NMS_TEMPERATURE_MODEL_INTERNAL_H_
