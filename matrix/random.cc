// Pseudo-random numbers and random matrices on the runtime library's generator.
#include <cstdlib>
#include <ctime>

#include "matrix/matutl02.h"

namespace {

// The upper end of rand()'s range on the target platform, 2^31 - 1; a fixed
// constant of the scaling, deliberately not RAND_MAX.
constexpr double kRandScale = 2147483647.0;

}  // namespace

void init_srand() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

double rdm(double a, double b) {
  const int r = std::rand();
  return a + ((b - a) / kRandScale) * r;
}

void ranmat2(NRMat<double>& A, double a, double b) {
  const int m = A.nrows();
  const int n = A.ncols();
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) A[i][j] = rdm(a, b);
  }
}
