// Console display of vectors and matrices.
//
// The stream and the formatted-print calls both write to standard output; the
// C++ streams stay synchronised with C stdio, so the texts appear in the order
// written.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "common/fail.h"
#include "matrix/elemformat.h"
#include "matrix/matutl02.h"

namespace {

// showvec and showmat write eight significant digits (in the stream's current
// notation) and leave standard output so.
constexpr int kDisplayPrecision = 8;

// The header line of showmat and showmat2, after the empty line.
void WriteMatrixHeader(const NRMat<double>& A) {
  std::cout << std::endl;
  std::cout << A.nrows() << "x" << A.ncols() << " matrix: " << std::endl;
}

}  // namespace

namespace matutl02_detail {

std::string CheckElementFormat(const char* format) {
  if (format == nullptr) return "no format given";
  int conversions = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == 'l') ++p;
    if (*p == '\0') return "incomplete conversion at the end";
    if (std::strchr("fFeEgGaA", *p) == nullptr) {
      return std::string("conversion not of one double at '") + *p + "'";
    }
    ++conversions;
  }
  if (conversions != 1) return "not exactly one conversion";
  return "";
}

}  // namespace matutl02_detail

void showvec(NRVec<double>& v) {
  std::cout.precision(kDisplayPrecision);
  std::cout << std::endl;
  std::cout << "A vector with " << v.size() << " components:" << std::endl;
  for (int i = 0; i < v.size(); ++i) std::cout << v[i] << " ";
  std::cout << std::endl;
}

void showmat(NRMat<double>& A) {
  std::cout.precision(kDisplayPrecision);
  WriteMatrixHeader(A);
  const int n = A.ncols();
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < n; ++j) {
      std::cout << A[i][j] << " ";
      if (j == n - 1) std::cout << std::endl;
    }
  }
}

void showmat2(NRMat<double>& A, const char* format) {
  const std::string fault = matutl02_detail::CheckElementFormat(format);
  if (!fault.empty()) {
    nms::AbortWithLine("Format error in showmat2: the element format must convert exactly "
                       "one double (" + fault + ")");
  }
  WriteMatrixHeader(A);
  const int n = A.ncols();
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < n; ++j) {
      std::printf(format, A[i][j]);
      if (j == n - 1) std::cout << std::endl;
    }
  }
}
