// Stream output of vectors and matrices.
#include <ios>
#include <ostream>

#include "matrix/matutl02.h"

namespace {

// Every element is written in scientific notation with eight digits after the
// point; the field width pads only texts shorter than 14 (inf, nan).
constexpr int kElementWidth = 14;
constexpr int kElementPrecision = 8;

}  // namespace

std::ostream& operator<<(std::ostream& s, const NRVec<double>& v) {
  s << std::scientific;
  s.width(kElementWidth);
  for (int i = 0; i < v.size(); ++i) {
    s.precision(kElementPrecision);
    s << v[i] << " ";
  }
  return s << std::endl;
}

std::ostream& operator<<(std::ostream& s, const NRMat<double>& a) {
  const int n = a.ncols();
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < n; ++j) {
      s << std::scientific;
      s.width(kElementWidth);
      s.precision(kElementPrecision);
      s << a[i][j] << " ";
      if (j == n - 1) s << std::endl;
    }
  }
  return s;
}
