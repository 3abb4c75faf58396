// qrdcmp's trailing update walking the rows of the row-major matrix instead
// of its strided columns. Each column j keeps its own dot product, gaining
// its terms in ascending i from 0.0, and each element gets its one
// correction s[j] * a[i][k]: the operations of the column-by-column form, in
// its order, so the bits are the same.
#include <cstring>
#include <vector>

#include "kit/qr_internal.h"

namespace NR {
namespace nr_internal {
namespace {

// Two doubles handled as one value; every operation on it is the element-wise
// double operation.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

Pair Load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// sums[j] += f * row[j] for j < count.
void AddScaled(double* sums, double f, const double* row, int count) {
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    Store(sums + j, Load(sums + j) + f * Load(row + j));
    Store(sums + j + 2, Load(sums + j + 2) + f * Load(row + j + 2));
  }
  for (; j < count; ++j) sums[j] += f * row[j];
}

// row[j] -= s[j] * f for j < count.
void SubtractScaled(double* row, const double* s, double f, int count) {
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    Store(row + j, Load(row + j) - Load(s + j) * f);
    Store(row + j + 2, Load(row + j + 2) - Load(s + j + 2) * f);
  }
  for (; j < count; ++j) row[j] -= s[j] * f;
}

}  // namespace

void ReflectTrailingByRows(NRMat<double>& a, int k, double beta) {
  const int n = a.nrows();
  const int count = n - k - 1;
  if (count <= 0) return;
  std::vector<double> s(static_cast<std::size_t>(count), 0.0);
  for (int i = k; i < n; ++i) AddScaled(s.data(), a[i][k], a[i] + k + 1, count);
  for (double& value : s) value = beta * value;
  for (int i = k; i < n; ++i) SubtractScaled(a[i] + k + 1, s.data(), a[i][k], count);
}

}  // namespace nr_internal
}  // namespace NR
