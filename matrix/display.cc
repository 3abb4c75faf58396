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

// The largest width or precision showmat2 takes. A double's exact decimal
// text needs at most 1074 decimals (the smallest subnormal); more only adds
// zeros or blanks, while glibc's printf takes memory in proportion to the
// precision (some 4 bytes a digit: "%.999999999f" asks for 4 GB per element).
constexpr long kMaxWidthOrPrecision = 1100;

// Reads the digits at p (none is 0) into value, stopping early at values past
// kMaxWidthOrPrecision; returns the first character after them.
const char* ReadField(const char* p, long& value) {
  value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= kMaxWidthOrPrecision) value = value * 10 + (*p - '0');
  }
  return p;
}

}  // namespace

namespace nms::matutl02 {

std::string CheckElementFormat(const char* format) {
  if (format == nullptr) return "no format given";
  int conversions = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) ++p;
    long width = 0;
    long precision = 0;
    p = ReadField(p, width);
    if (*p == '.') p = ReadField(p + 1, precision);
    if (width > kMaxWidthOrPrecision || precision > kMaxWidthOrPrecision) {
      return "width or precision larger than " + std::to_string(kMaxWidthOrPrecision);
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

}  // namespace nms::matutl02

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
  const std::string fault = nms::matutl02::CheckElementFormat(format);
  if (!fault.empty()) {
    nms::common::AbortWithLine(
        "Format error in showmat2: the element format must convert exactly "
        "one double (" +
        fault + ")");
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
