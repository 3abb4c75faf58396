// The general path's fallback: when LAPACK's divide and conquer fails,
// svdcmp and svdvals start again from A with the QR iteration, and when that
// fails too they end through the kit's error with the usual text.
//
// This test program defines LAPACKE_dgesdd itself, which takes the place of
// LAPACK's for the kit in this program only: it spoils every output and
// reports no convergence. LAPACKE_dgesvd is defined here as well, to fail on
// request and otherwise to pass the call on to LAPACK's.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "kit/nr.h"
#include "kit/svd_internal.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

bool g_dgesvd_fails = false;
int g_dgesdd_calls = 0;

void Spoil(double* p, long count) {
  if (p != nullptr) std::fill(p, p + count, std::numeric_limits<double>::quiet_NaN());
}

}  // namespace

extern "C" lapack_int LAPACKE_dgesdd(int /*layout*/, char /*jobz*/, lapack_int m, lapack_int n,
                                     double* a, lapack_int lda, double* s, double* u,
                                     lapack_int ldu, double* vt, lapack_int ldvt) {
  ++g_dgesdd_calls;
  const lapack_int k = std::min(m, n);
  Spoil(a, static_cast<long>(lda) * n);
  Spoil(s, k);
  Spoil(u, static_cast<long>(ldu) * k);
  Spoil(vt, static_cast<long>(ldvt) * n);
  return k;  // info > 0: the iteration did not converge
}

extern "C" lapack_int LAPACKE_dgesvd(int layout, char jobu, char jobvt, lapack_int m, lapack_int n,
                                     double* a, lapack_int lda, double* s, double* u,
                                     lapack_int ldu, double* vt, lapack_int ldvt, double* superb) {
  if (g_dgesvd_fails) return 1;
  using Dgesvd = lapack_int (*)(int, char, char, lapack_int, lapack_int, double*, lapack_int,
                                double*, double*, lapack_int, double*, lapack_int, double*);
  // (The linker need not keep liblapacke in this program, which defines both
  // of the kit's LAPACKE functions: it is opened here by name.)
  static const Dgesvd lapack = reinterpret_cast<Dgesvd>(
      dlsym(dlopen("liblapacke.so.3", RTLD_NOW | RTLD_LOCAL), "LAPACKE_dgesvd"));
  return lapack(layout, jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt, superb);
}

namespace {

using nms::test_support::RandomMatrix;
using nms::test_support::SameBits;

void GeneralQr(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v) {
  nms::kit::svd::SvdcmpPlain(a, w, v, nms::kit::svd::Driver::kQrIteration);
}

struct Shape {
  int m, n;
};

// Orders from kDivideAndConquerMinOrder on take divide and conquer first.
constexpr int kDc = nms::kit::svd::kDivideAndConquerMinOrder;
constexpr Shape kShapes[] = {{kDc + 14, kDc}, {kDc, kDc}, {kDc, kDc + 14}};

TEST(SvdFallback, QrIterationTakesOverFromTheSameMatrix) {
  for (const Shape s : kShapes) {
    const NRMat<double> a = RandomMatrix(s.m, s.n, 11u * s.m + s.n);
    NRMat<double> u(a), u_qr(a);
    NRVec<double> w(s.n), w_qr(s.n);
    NRMat<double> v(s.n, s.n), v_qr(s.n, s.n);
    const int calls = g_dgesdd_calls;
    NR::svdcmp(u, w, v);
    EXPECT_EQ(g_dgesdd_calls, calls + 1) << s.m << "x" << s.n;
    GeneralQr(u_qr, w_qr, v_qr);
    EXPECT_TRUE(SameBits(u, u_qr)) << s.m << "x" << s.n;
    EXPECT_TRUE(SameBits(w, w_qr)) << s.m << "x" << s.n;
    EXPECT_TRUE(SameBits(v, v_qr)) << s.m << "x" << s.n;

    NRVec<double> values(s.n), values_qr(s.n);
    NR::svdvals(a, values);
    EXPECT_EQ(g_dgesdd_calls, calls + 2);
    // dgesvd without vectors, on the same matrix as the fallback's.
    NRMat<double> b(a);
    ASSERT_EQ(LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'N', 'N', s.n, s.m, b[0], s.n, &values_qr[0],
                             nullptr, 1, nullptr, 1, std::vector<double>(s.n).data()),
              0);
    for (int j = 0; j < std::min(s.m, s.n); ++j) EXPECT_EQ(values[j], values_qr[j]);
    for (int j = s.m; j < s.n; ++j) EXPECT_EQ(values[j], 0.0);
  }
}

TEST(SvdFallback, BothFailingEndsThroughTheKitError) {
  for (const Shape s : kShapes) {
    for (bool values_only : {false, true}) {
      const auto r = nms::test_support::RunChild([s, values_only] {
        g_dgesvd_fails = true;
        NRMat<double> a = RandomMatrix(s.m, s.n, 5);
        NRVec<double> w(s.n);
        NRMat<double> v(s.n, s.n);
        if (values_only) {
          NR::svdvals(a, w);
        } else {
          NR::svdcmp(a, w, v);
        }
      });
      EXPECT_TRUE(r.exited);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, nms::test_support::KitFailureText("no convergence in 30 svdcmp iterations"));
      EXPECT_EQ(r.out, "");
    }
  }
}

}  // namespace
