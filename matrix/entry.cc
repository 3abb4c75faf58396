// Interactive entry of integers and matrices at the console.
//
// Prompts go to standard output through the stream, input comes from
// standard input; std::cin is tied to std::cout, so every prompt is flushed
// before the input it asks for is read.
#include <iostream>

#include "common/fail.h"
#include "matrix/matutl02.h"

namespace {

// get_int asks at most this many times.
constexpr int kAttempts = 3;

[[noreturn]] void InputFailed() { nms::common::AbortWithLine("Input failed."); }

// Asks for every element of A, row by row, and echoes each value read.
void EnterElements(NRMat<double>& A) {
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < A.ncols(); ++j) {
      std::cout << "Enter A[" << i << "," << j << "]: ";
      double value;
      if (!(std::cin >> value)) InputFailed();
      A[i][j] = value;
      std::cout << "The input you gave: " << A[i][j] << std::endl;
    }
  }
}

}  // namespace

void get_int(int& n, int lo, int hi) {
  // A read that fails (not an integer, out of the range of int, end of
  // input) leaves n as it was and std::cin in its failed state, so the
  // remaining attempts only prompt.
  bool in_range = false;
  for (int attempt = 0; attempt < kAttempts && !in_range; ++attempt) {
    std::cout << "Please enter integer in [" << lo << "," << hi << "]: " << std::endl;
    int value;
    if (std::cin >> value) {
      n = value;
      in_range = lo <= value && value <= hi;
    }
  }
  if (!in_range) InputFailed();
}

void entermat(NRMat<double>& A) { EnterElements(A); }

NRMat<double> entermat2(int lo, int hi) {
  std::cout << "Enter matrix size (m,n):";
  int m = 0;
  int n = 0;
  get_int(m, lo, hi);
  get_int(n, lo, hi);
  // Any bounds are taken; a size actually given below zero is refused here.
  // A size whose storage cannot be had ends in the matrix constructor,
  // through the kit's error routine.
  if (m < 0 || n < 0) {
    nms::common::AbortWithLine("Argument error in entermat2: a matrix size cannot be negative");
  }
  NRMat<double> A(m, n);
  EnterElements(A);
  return A;
}
