// The quadratic temperature model: design matrix and model value.
#include "common/fail.h"
#include "temperature/model_internal.h"
#include "temperature/varmik.h"

namespace nms::varmik::model {

void FillDesignMatrix(NRMat<double>& A, const NRVec<double>& x, const NRVec<double>& y) {
  if (x.size() != A.nrows() || A.ncols() != 6 || x.size() != y.size()) {
    nms::common::AbortWithText("Argeument error in SetupMatCoef\n");
  }
  for (int i = 0; i < x.size(); ++i) {
    double* row = A[i];
    row[0] = x[i] * x[i];
    row[1] = y[i] * y[i];
    row[2] = x[i] * y[i];
    row[3] = x[i];
    row[4] = y[i];
    row[5] = 1.0;
  }
}

}  // namespace nms::varmik::model

void SetupMatCoef(NRMat<double>& A, NRVec<double> x, NRVec<double> y) {
  nms::varmik::model::FillDesignMatrix(A, x, y);
}

double Quadratic(NRVec<double> p, NRVec<double> c) { return QuadraticAt(p[0], p[1], c); }

double QuadraticAt(double x, double y, const NRVec<double>& c) {
  double sum = c[0] * x * x;
  sum = sum + c[1] * y * y;
  sum = sum + c[2] * x * y;
  sum = sum + c[3] * x;
  sum = sum + c[4] * y;
  sum = sum + c[5];
  return sum;
}
