// Internal to varmik: not installed.
//
// The design matrix of the quadratic model for a caller that holds the city
// coordinates already: SetupMatCoef's work without its copies of x and y,
// whole or a block of rows at a time.
#ifndef NMS_TEMPERATURE_MODEL_INTERNAL_H_
#define NMS_TEMPERATURE_MODEL_INTERNAL_H_

#include "kit/nrtypes.h"
#include "kit/svd_rows.h"

namespace nms::varmik::model {

// As SetupMatCoef(A, x, y): the same rows, the same failure.
void FillDesignMatrix(NRMat<double>& A, const NRVec<double>& x, const NRVec<double>& y);

// The same rows made on demand, for a fit that takes the matrix a block of
// rows at a time (nms::solve::svdsolve::SolveByRows); with heights h (in km),
// each row has h[i] as a seventh column. x, y and h are held by reference and
// must outlive the source; sizes that differ end the process as
// FillDesignMatrix does.
class DesignRows {
 public:
  DesignRows(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>* h = nullptr);
  nms::kit::svd::RowSource source() const;
  int columns() const { return h_ ? 7 : 6; }

 private:
  const NRVec<double>& x_;
  const NRVec<double>& y_;
  const NRVec<double>* h_;
};

}  // namespace nms::varmik::model

#endif  // NMS_TEMPERATURE_MODEL_INTERNAL_H_
