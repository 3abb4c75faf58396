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

void init_srand();
double rdm(double a, double b);
void ranmat2(NRMat<double>& A, double a, double b);

#endif  // NMS_MATRIX_MATUTL02_H_
