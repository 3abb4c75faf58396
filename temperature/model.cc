// The quadratic temperature model: design matrix and model value.
#include "common/fail.h"
#include "temperature/model_internal.h"
#include "temperature/surface.h"
#include "temperature/varmik.h"

namespace nms::varmik::model {

namespace {

// Rows first .. first + count - 1 of the design matrix into `out`, row-major:
// (x^2, y^2, x*y, x, y, 1), with h[i] as a seventh column when h is not null
// (count x 6, or count x 7).
void FillRows(const double* x, const double* y, const double* h, int first, int count,
              double* out) {
  const int columns = h ? 7 : 6;
  for (int i = first; i < first + count; ++i, out += columns) {
    out[0] = x[i] * x[i];
    out[1] = y[i] * y[i];
    out[2] = x[i] * y[i];
    out[3] = x[i];
    out[4] = y[i];
    out[5] = 1.0;
    if (h) out[6] = h[i];
  }
}

void Fail() { nms::common::AbortWithText("Argeument error in SetupMatCoef\n"); }

}  // namespace

void FillDesignMatrix(NRMat<double>& A, const NRVec<double>& x, const NRVec<double>& y) {
  if (x.size() != A.nrows() || A.ncols() != 6 || x.size() != y.size()) Fail();
  if (x.size() > 0) FillRows(&x[0], &y[0], nullptr, 0, x.size(), A[0]);
}

DesignRows::DesignRows(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>* h)
    : x_(x), y_(y), h_(h) {
  if (x.size() != y.size() || (h && h->size() != x.size())) Fail();
}

nms::kit::svd::RowSource DesignRows::source() const {
  return {[](const void* context, int first, int count, double* out) {
            const DesignRows& d = *static_cast<const DesignRows*>(context);
            FillRows(&d.x_[0], &d.y_[0], d.h_ ? &(*d.h_)[0] : nullptr, first, count, out);
          },
          this};
}

}  // namespace nms::varmik::model

void SetupMatCoef(NRMat<double>& A, NRVec<double> x, NRVec<double> y) {
  nms::varmik::model::FillDesignMatrix(A, x, y);
}

double Quadratic(NRVec<double> p, NRVec<double> c) { return QuadraticAt(p[0], p[1], c); }

double QuadraticAt(double x, double y, const NRVec<double>& c) {
  // Products group from the left, (c[0] * x) * x; regrouping them could change the last bits of
  // the result.
  double sum = c[0] * x * x;
  sum = sum + c[1] * y * y;
  sum = sum + c[2] * x * y;
  sum = sum + c[3] * x;
  sum = sum + c[4] * y;
  sum = sum + c[5];
  return sum;
}
