// matutl02: the matrix utility library.
//
// Stream output, element-wise operations, products and norms, condition
// number, determinant and inverse, console display, matrix text files,
// interactive entry and random numbers, all on the kit's NRVec<double> and
// NRMat<double>. Results go into objects the caller has created with the right
// shape (result argument last) and are never resized; inputs that an
// operation must overwrite are copied first, so the caller's arguments come
// back unchanged. A failure ends the process: argument and shape errors write
// one line on standard output and abort(); failures inside the kit write three
// lines on standard error and exit with status 1.
#ifndef NMS_MATRIX_MATUTL02_H_
#define NMS_MATRIX_MATUTL02_H_

#include <ostream>

#include "kit/nrtypes.h"

// ---------------------------------------------------------------------------
// Stream output
// ---------------------------------------------------------------------------

// Writes v on one line: every element in scientific notation with precision
// 8, each followed by one blank, then a line end and a flush. The field width
// 14 is set once before the elements, so it pads the first element only (a
// finite value is 14 characters or longer anyway; inf and nan are padded).
//   s  in/out  left in scientific notation with precision 8 and width 0; after
//              an empty vector (which prints just the line end) the precision
//              is unchanged and the width 14 is still pending.
//   v  in      any size.
// Returns s. A stream in a failed state writes nothing.
std::ostream& operator<<(std::ostream& s, const NRVec<double>& v);

// Writes a one row a line, every element in scientific notation with width 14
// and precision 8 (all three set anew for every element), each followed by one
// blank; every row ends with a line end and a flush. A matrix with no rows or
// no columns writes nothing and leaves s unchanged.
// Returns s.
std::ostream& operator<<(std::ostream& s, const NRMat<double>& a);

// ---------------------------------------------------------------------------
// Element-wise operations, products and norms
// ---------------------------------------------------------------------------

void scalmatmul(NRMat<double>& A, double x, NRMat<double>& B);
void scalmatsum(NRMat<double>& A, double x, NRMat<double>& B);
void ones(NRMat<double>& A);
void unitmat(NRMat<double>& A);
void transp(NRMat<double>& A, NRMat<double>& B);
void matsum(NRMat<double>& A, NRMat<double>& B, NRMat<double>& P);
void matmul(NRMat<double>& A, NRMat<double>& B, NRMat<double>& P);
void vecmatmul(NRVec<double>& v, NRMat<double>& A, NRVec<double>& w);
void matvecmul(NRMat<double>& A, NRVec<double>& v, NRVec<double>& w);
double residual(NRMat<double>& A, NRVec<double>& x, NRVec<double>& b);
double vnormp(NRVec<double>& v, double p);
double mnormp(NRMat<double>& A, double p);

// ---------------------------------------------------------------------------
// Condition number, determinant and inverse
// ---------------------------------------------------------------------------

double cond(NRMat<double>& A);
double detmat(NRMat<double>& A);
void invmat(NRMat<double>& A, NRMat<double>& Ainv);

// ---------------------------------------------------------------------------
// Console display
// ---------------------------------------------------------------------------

void showvec(NRVec<double>& v);
void showmat(NRMat<double>& A);
void showmat2(NRMat<double>& A, const char* format);

// ---------------------------------------------------------------------------
// Matrix files
// ---------------------------------------------------------------------------

void putmat(NRMat<double>& A, const char* name);
char* putmat2(NRMat<double>& A, const char* name);
NRMat<double> getmat(const char* name);
char* getfname(const char* name);

// ---------------------------------------------------------------------------
// Interactive entry
// ---------------------------------------------------------------------------

void get_int(int& n, int lo, int hi);
void entermat(NRMat<double>& A);
NRMat<double> entermat2(int lo, int hi);

// ---------------------------------------------------------------------------
// Random numbers and random matrices
// ---------------------------------------------------------------------------

// The three operations rest on the runtime library's generator (rand, srand)
// and keep no state of their own. On the target platform rand() yields the
// integers 0 .. 2147483647; rdm scales by that fixed constant, not by
// RAND_MAX, so on a platform with a smaller range the numbers would crowd near
// the lower end of the interval.

// init_srand: seeds the generator with the calendar time in whole seconds,
// srand(time(NULL)). Two calls within the same second give the same sequence;
// without any call the runtime library's default start is used.
void init_srand();

// rdm: one pseudo-random number between a and b, from exactly one rand() draw r:
//   a + ((b - a) / 2147483647.0) * r,
// the width divided first, then multiplied by r, and a added last.
//   a, b  in  any order; r = 0 gives a, r = 2147483647 gives b up to rounding.
// rdm(a, a) returns a.
double rdm(double a, double b);

// ranmat2: overwrites every element of A with rdm(a, b), row 0 left to right
// first, then row 1, ...: the elements take consecutive draws in row-major
// order.
//   A     in/out  any shape, kept; a matrix with no rows or no columns takes
//                 no draw at all.
//   a, b  in      as for rdm.
void ranmat2(NRMat<double>& A, double a, double b);

#endif  // NMS_MATRIX_MATUTL02_H_
