// The numerical kit layer: the dense-matrix routines the suite's units rest on.
//
// Every routine works in place on caller-created objects of the stated shapes.
// A routine that cannot do its job ends the process through NR::nrerror, which
// writes three lines on standard error and exits with status 1; no routine
// returns an error to its caller. Shapes are the caller's duty; routines that
// can cheaply tell a wrong shape end the process through nrerror as well.
//
// The singular value decomposition is LAPACK's (dgesvd and dgesdd through
// LAPACKE), with a tall-skinny QR in front for tall matrices and a sorting of
// rows and columns in front for graded ones. The other
// routines are written here from the textbook algorithms named at each.
#ifndef NMS_KIT_NR_H_
#define NMS_KIT_NR_H_

#include <functional>

#include "kit/nrtypes.h"

namespace NR {

// Ends the process on a failure inside the kit: writes, each followed by a
// line end, "Numerical Recipes run-time error...", `message` and
// "...now exiting to system..." on standard error, then exits with status 1.
[[noreturn]] void nrerror(const char* message);

// svdcmp: singular value decomposition A = U * diag(w) * V^T.
//   a  in/out  m x n. In: A. Out: U, m x n, with orthonormal columns where the
//              matching singular value is kept; for m < n the columns m..n-1
//              of U are zero.
//   w  out     size n. The singular values, all >= 0, in no particular order
//              (callers must not rely on any); for m < n, w[m..n-1] are 0.
//   v  out     n x n. V itself, not V^T; orthogonal.
// Every shape is accepted, m < n included; m = 0 or n = 0 gives w = 0 and V = I.
// Ends the process through nrerror with "no convergence in 30 svdcmp
// iterations" when A holds a non-finite value or LAPACK's iteration does not
// converge, and with a shape message when w or v do not have the shapes above.
// Algorithm, by shape and grading: for 1 to 16 columns and at least 64 rows
// and 8 rows per column, a tall-skinny QR and dgesvd of the n x n triangle R;
// otherwise LAPACK on A^T: for min(m, n) < 26 the implicit QR iteration
// (dgesvd); for min(m, n) >= 26 divide and conquer (dgesdd); dgesvd takes
// over should dgesdd not converge. A is graded when the Euclidean lengths of
// its rows or of its columns spread by more than a ratio T: T = 4 for
// min(m, n) >= 26, T = min(9*n^2, 4096) below (on the tall path the columns
// alone are tested, through R's, which equal A's). A graded matrix (on the
// tall path: R) has its rows and columns each put in order of decreasing
// length, and dgesvd factors the permuted matrix (the factors are permuted
// back).
// Accuracy: the factors are backward stable, ||A - U diag(w) V^T|| a small
// multiple of max(m, n)*eps*||A||, whichever way runs; each singular value is
// within a small multiple of eps*sigma_max of the true one. For a matrix
// graded by columns or rows, A = B*D or D*B with D diagonal and B
// well-conditioned, each value, the smallest included, is also within about
// 30*max(m, n)*eps*cond(B) relative of the true one, at every order and in
// any order of the graded rows or columns: beyond T by the sorting; at or below T because
// the error of the unsorted way grows only in proportion to the spread
// (docs/accuracy.md has the measurements). Below T that is measured, not
// proven: the proven bound there is the normwise one, a small multiple of
// sqrt(max(m, n))*T*eps*cond(B) relative. On the tall path a grading of A's
// rows is left to the Householder QR in A's row order (within the bound on the
// matrices measured, upwards and shuffled; not proven). A matrix graded on both
// sides, D1*B*D2, gets the values of dgesvd on its sorted form (beyond T) or on
// A as given. The ways differ from one another in the last bits of the factors
// and in the signs of matching vector pairs.
void svdcmp(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v);

// svdvals: the singular values of A alone, for callers that need no vectors.
//   a  in   m x n, not changed.
//   w  out  size n. The singular values, all >= 0, in no particular order
//           (callers must not rely on any); for m < n, w[m..n-1] are 0.
// Algorithm: LAPACK's dgesdd without vectors (dgesvd without vectors should
// that fail), whose dqds iteration finds the values of the bidiagonal form to
// high relative accuracy; a matrix whose row or column lengths spread by
// more than 4 (svdcmp's test from order 26, here at every order) is first
// sorted as svdcmp sorts it. Accuracy: each value within a
// small multiple of eps*sigma_max of the true one, and for a matrix graded by
// columns or rows, in any order, within about 30*max(m, n)*eps*cond(B)
// relative (B as for svdcmp). The values may differ from svdcmp's in the last
// bits. m = 0 or n = 0 gives w = 0. Ends the process through nrerror as
// svdcmp does: "no convergence in 30 svdcmp iterations" for a non-finite
// element or no convergence, a shape message when w does not have n elements.
void svdvals(const NRMat<double>& a, NRVec<double>& w);

// svbksb: x = V * diag(1/w) * U^T * b, the back-substitution of svdcmp.
//   u, w, v  in   as left by svdcmp (u m x n, w size n, v n x n).
//   b        in   size m.
//   x        out  size n; exactly n elements are written, x is not resized.
// Every j with w[j] == 0 exactly contributes nothing (its reciprocal counts as
// 0): callers zero the singular values they want dropped. Order of
// operations: t[j] = (sum over i ascending of u[i][j]*b[i]) / w[j], then
// x[i] = sum over j ascending of v[i][j]*t[j].
void svbksb(const NRMat<double>& u, const NRVec<double>& w, const NRMat<double>& v,
            const NRVec<double>& b, NRVec<double>& x);

// ludcmp: LU decomposition with partial pivoting of the leading square block
// of `a`, whose order n is the number of rows of `a`.
//   a     in/out  n x (>= n). Out: the unit lower factor L (below the
//                 diagonal, its unit diagonal not stored) and the upper
//                 factor U (on and above the diagonal) of the row-permuted
//                 block, P*A = L*U. Columns n and beyond are not touched.
//   indx  out     size n. Row interchanges: at step k row k was swapped with
//                 row indx[k] (indx[k] >= k).
//   d     out     +1 or -1, the parity of the row interchanges.
// The pivot of column k is the element of largest magnitude on or below the
// diagonal, the first such row on ties; rows are not scaled for this choice
// (no implicit pivoting). A zero pivot met during the elimination is replaced
// by 1e-20 and the decomposition goes on. Ends through nrerror with "Singular
// matrix in routine ludcmp" when a row of the block is entirely zero on entry
// (checked before any element is changed), and with a shape message when `a`
// has fewer columns than rows or indx does not have n elements.
// Algorithm: Gaussian elimination with partial pivoting (Golub & Van Loan,
// Matrix Computations, 4th ed., Alg. 3.4.1). Every element receives its
// corrections in ascending step order, each operation rounded on its own,
// whichever form (blocked, vector width) runs: the results are the same bits
// on every processor.
void ludcmp(NRMat<double>& a, NRVec<int>& indx, double& d);

// lubksb: solves A*x = b with the factors left by ludcmp.
//   a     in      n x (>= n), as left by ludcmp.
//   indx  in      size n, as left by ludcmp.
//   b     in/out  size n. In: b. Out: x.
// Applies the interchanges to b, then forward substitution with L and back
// substitution with U, each inner sum over the columns in ascending order.
// Ends through nrerror with a shape message when the sizes do not match or
// indx holds an interchange ludcmp cannot have made.
void lubksb(const NRMat<double>& a, const NRVec<int>& indx, NRVec<double>& b);

// gaussj: Gauss-Jordan elimination with full pivoting.
//   a  in/out  n x n. Out: the inverse of A.
//   b  in/out  n x k (k >= 0). Out: the solutions X of A*X = B, column by
//              column.
// Each step takes as pivot the element of largest magnitude among the rows
// and columns not yet pivoted (the first met, row by row, on ties). Ends
// through nrerror with "gaussj: Singular Matrix" when the chosen pivot is
// exactly zero, and with a shape message when `a` is not square or b does not
// have n rows. Algorithm: Gauss-Jordan elimination with complete pivoting
// (exchange steps done in place), the row interchanges undone at the end as
// column interchanges in reverse order. The pivots and the results are the
// same bits on every processor, whichever vector width runs.
void gaussj(NRMat<double>& a, NRMat<double>& b);

// qrdcmp: Householder QR decomposition A = Q*R of a square matrix, with
// Q = H_0 * H_1 * ... * H_{n-2}, H_k = I - c[k] * v_k * v_k^T.
//   a     in/out  n x n. In: A. Out: R strictly above the diagonal; column k
//                 holds v_k on and below the diagonal (v_k is zero above row
//                 k and v_k[k] = 1, so a[k][k] = 1 for every reflector made).
//   c     out     size n. c[k] is the reflector's scalar (1 to 2, up to rounding);
//                 c[k] = 0 stands for the identity (no reflector at step k)
//                 and c[n-1] = 0 always: the last column needs none.
//   d     out     size n. The diagonal of R.
//   sing  out     true when some column k < n-1 had only exact zeros on and
//                 below the diagonal at its step (that step is then the
//                 identity, c[k] = d[k] = 0, and a[k..n-1][k] stays zero), or
//                 when d[n-1] == 0; false otherwise. The decomposition runs
//                 to its end in either case. n = 0 gives sing = false.
// Ends through nrerror when a is not square or c, d do not have n elements.
// Algorithm: Householder QR (Golub & Van Loan, Matrix Computations, 4th ed.,
// Alg. 5.2.1, with the vectors of Alg. 5.1.1 normalised to v_k[k] = 1); each
// column is scaled by its largest magnitude before its norm is formed, so
// neither tiny nor huge elements underflow or overflow. The sign of each
// reflection is chosen against cancellation: d[k] = -sign(x_k)*||x|| for the
// column part x (sign +1 for x_k = 0). Each dot product of the trailing update
// runs over the rows in ascending order from 0.0, each operation rounded on
// its own, whichever form runs: the results are the same bits on every
// processor.
void qrdcmp(NRMat<double>& a, NRVec<double>& c, NRVec<double>& d, bool& sing);

// qrsolv: solves A*x = b with the factors left by qrdcmp: b := Q^T*b (the
// reflectors applied in the order they were made, those with c[k] = 0
// skipped), then R*x = Q^T*b by rsolv.
//   a, c, d  in      as left by qrdcmp (n x n, n, n).
//   b        in/out  size n. In: b. Out: x.
// Meant for a decomposition without the singularity flag: a zero d[i] gives
// infinite or NaN elements in x.
void qrsolv(const NRMat<double>& a, const NRVec<double>& c, const NRVec<double>& d,
            NRVec<double>& b);

// rsolv: back substitution R*x = b, R upper triangular with its diagonal in d
// and its strict upper part in a (as left by qrdcmp); the part of a on and
// below the diagonal is not read.
//   a  in      n x n.
//   d  in      size n, the diagonal of R.
//   b  in/out  size n. In: b. Out: x, formed from x[n-1] upwards as
//              x[i] = (b[i] - sum over j ascending > i of a[i][j]*x[j]) / d[i].
// A zero d[i] gives infinite or NaN elements in x.
void rsolv(const NRMat<double>& a, const NRVec<double>& d, NRVec<double>& b);

// A function of one real variable, the object of the one-dimensional searches.
using LineFunction = std::function<double(double)>;

// mnbrak: brackets a minimum of f. Evaluates f at ax and bx and walks
// downhill from the higher of the two through the lower, each step beyond the
// last point at least the golden ratio times the previous step and at most 100
// times it (Kiefer's golden section run outwards). Where the parabola through
// the last three points has its vertex further out, the walk jumps there
// (within that limit); where the vertex lies between the last two points and
// settles the bracket, the walk ends there. In every comparison of values a
// NaN counts as above every number (+inf included).
//   ax, bx      in/out  In: two distinct start abscissae. Out: the bracket;
//                       ax and bx may have been swapped.
//   cx          out     The third abscissa of the bracket.
//   fa, fb, fc  out     f at ax, bx, cx.
// On return bx lies strictly between ax and cx, f(bx) <= f(ax),
// f(bx) <= f(cx), and f(bx) is at most f at either start abscissa. For an f
// that falls without bound the walk goes on until the abscissae overflow.
void mnbrak(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc,
            const LineFunction& f);

// brent: Brent's method (golden-section search with parabolic interpolation;
// R. P. Brent, Algorithms for Minimization without Derivatives, 1973, ch. 5)
// for a minimum of f inside the bracket ax < bx < cx (or cx < bx < ax) with
// f(bx) not above f(ax) and f(cx). The search starts at bx and keeps the best
// point met, so f(xmin) <= f(bx); a NaN counts as above every number, so a
// NaN is never taken over a number.
//   tol   in   Fractional tolerance in the abscissa: the search ends when the
//              interval known to hold the minimum lies within
//              2*max(tol*|x| + 1e-10, 2*ulp(x)) of the best point x, ulp(x)
//              the distance from |x| to the next larger double (an interval
//              narrower than a few of those cannot be split further).
//   xmin  out  The abscissa of the minimum found.
// Returns f(xmin), the value of f computed at xmin. Ends through nrerror with
// "Too many iterations in brent" after 100 iterations without convergence,
// before xmin is written.
double brent(double ax, double bx, double cx, const LineFunction& f, double tol, double& xmin);

// linmin: minimises phi(lambda) = func(p + lambda*xi) over all real lambda:
// mnbrak from the trial abscissae 0 and 1, then Brent's method (as brent)
// with the fractional tolerance 1e-8 in lambda. The absolute part of Brent's
// tolerance is taken as a length along the line, 1e-10 / |xi| in lambda
// (1e-10 for xi = 0), so the test does not depend on the direction's length;
// as in brent, the tolerance is never below two spacings of the doubles at
// lambda. Where phi has one minimum in the bracket, lambda_min lies within
// 2*max(1e-8*|lambda_min| + 1e-10/|xi|, 2*ulp(lambda_min)) of it. A run of
// 100 Brent iterations that ends short of the tolerance is followed by another
// from the interval and best point it left, as long as the run shrank the
// interval to 1/1024 of its width or less: a flat minimum deep inside a wide
// bracket (a quartic along a direction of length 1e8 or more) takes a second
// run. A search that ends within its first run is brent's, value for
// value. A NaN value counts as above every number: fret is never NaN when
// func(p) is not.
//   p     in/out  size n. In: the start point. Out: p + lambda_min*xi, each
//                 element computed as p[j] + (lambda_min*xi[j]).
//   xi    in/out  size n. In: the direction. Out: lambda_min*xi, the
//                 displacement actually taken: the new p is the old p plus
//                 the new xi, element by element.
//   fret  out     phi(lambda_min), equal to func at the new p; never above
//                 func at the start point.
//   func  in      the scalar function of n variables.
// lambda_min may be of either sign. Re-entrant: the line and the function are
// held by the call, not by module state, so func may itself call linmin. Ends
// the process through nrerror with "Too many iterations in brent" when a run
// of 100 iterations does not shrink the interval that far (a function that
// falls without bound along the line, whose bracket overflows, ends so).
void linmin(NRVec<double>& p, NRVec<double>& xi, double& fret,
            double (*func)(const NRVec<double>&));

}  // namespace NR

#endif  // NMS_KIT_NR_H_
