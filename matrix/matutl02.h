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

// Every sum over an index runs in ascending order from a running total of 0.0
// and each result is bit for bit that of this order. Result arguments are
// never resized: exactly the elements named are written, any others are left
// as they were. Shapes of results marked "not checked" are the caller's duty.

// scalmatmul: B[i][j] = A[i][j] * x over A's shape.
//   A  in   m x n.
//   x  in   the factor.
//   B  out  at least m x n, not checked. May be A (works in place).
void scalmatmul(NRMat<double>& A, double x, NRMat<double>& B);

// scalmatsum: B[i][j] = A[i][j] + x over A's shape. Arguments as scalmatmul.
void scalmatsum(NRMat<double>& A, double x, NRMat<double>& B);

// ones: every element of A becomes 1.
//   A  out  any shape.
void ones(NRMat<double>& A);

// unitmat: A[i][j] = 1 where i == j, else 0, over A's whole shape, also when
// A is not square.
//   A  out  any shape.
void unitmat(NRMat<double>& A);

// transp: B[j][i] = A[i][j] for every element of A.
//   A  in   m x n.
//   B  out  at least n x m, not checked; rows and columns beyond are left as
//           they were. B may be A when A is square: A is then transposed in
//           place (through a copy).
void transp(NRMat<double>& A, NRMat<double>& B);

// matsum: P[i][j] = A[i][j] + B[i][j].
//   A, B  in   m x n each.
//   P     out  at least m x n, not checked. May be A or B.
// Aborts after "Incompatible matrix dimensions/matsum:  ma, na= <m_A> <n_A>
// mb, nb= <m_B> <n_B>" on standard output when the shapes of A and B differ.
void matsum(NRMat<double>& A, NRMat<double>& B, NRMat<double>& P);

// matmul: P = A * B, P[i][j] = sum over k = 0 .. n-1 ascending of
// A[i][k] * B[k][j], from a running total of 0.0 (so P = 0 when n = 0).
//   A  in   m x n.
//   B  in   n x p.
//   P  out  at least m x p, not checked. May be A or B: the product is then
//           formed in a separate matrix and copied into P.
// Aborts after "Incompatible matrix dimensions/matmul:  na, mb= <n_A> <m_B>"
// on standard output when the columns of A and the rows of B differ.
// Runs blocked and register-tiled, each sum still in ascending k.
void matmul(NRMat<double>& A, NRMat<double>& B, NRMat<double>& P);

// vecmatmul: w = v^T * A, w[j] = sum over k ascending of v[k] * A[k][j]
// (w = 0 when A has no rows).
//   v  in   size m.
//   A  in   m x n.
//   w  out  size n. May be v.
// Aborts after "Incompatible factors in vecmatmul, ma,na,nv, nb =<m>, <n>,
// <size of v>, <size of w>" on standard output when the columns of A differ
// from the size of w or the rows of A from the size of v.
void vecmatmul(NRVec<double>& v, NRMat<double>& A, NRVec<double>& w);

// matvecmul: w = A * v, w[i] = sum over k ascending of A[i][k] * v[k]
// (w = 0 when A has no columns).
//   A  in   m x n.
//   v  in   size n.
//   w  out  size m. May be v.
// Aborts after "Incompatible factors/matvecmul, ma,na,nv, nb =<m>, <n>,
// <size of v>, <size of w>" on standard output when the columns of A differ
// from the size of v or the rows of A from the size of w.
void matvecmul(NRMat<double>& A, NRVec<double>& v, NRVec<double>& w);

// residual: ||A*x - b||_2, as vnormp(r, 2) of r = matvecmul(A, x) - b.
//   A  in  m x n.
//   x  in  size n.
//   b  in  size m.
// Aborts after "Argument error in residual" on standard output when the
// columns of A differ from the size of x or the rows of A from the size of b.
double residual(NRMat<double>& A, NRVec<double>& x, NRVec<double>& b);

// vnormp: (sum over i ascending of |v[i]|^p)^(1/p), each power through pow
// (also for p = 2). p is not checked; it is meant to be positive. An empty
// vector gives 0.
//   v  in  any size.
double vnormp(NRVec<double>& v, double p);

// mnormp: the entry-wise p-norm (sum over all elements, row by row, of
// |A[i][j]|^p)^(1/p); p = 2 gives the Frobenius norm. Not an operator norm.
//   A  in  any shape.
double mnormp(NRMat<double>& A, double p);

// ---------------------------------------------------------------------------
// Condition number, determinant and inverse
// ---------------------------------------------------------------------------

// Each works on a private copy: the caller's A comes back unchanged.

// cond: the condition number sigma_max / (sigma_min + 1e-100) of A from its
// singular values, computed without the singular vectors (NR::svdvals). The
// guard keeps a singular matrix finite: a zero smallest singular value gives
// sigma_max * 1e100, the zero matrix 0.
//   A  in  n x n, n >= 1.
// Accuracy is svdvals': sigma_max to a few roundings, and sigma_min within a
// small multiple of eps*sigma_max, so the result has a relative error of about
// n*eps*cond(A) at worst; for a matrix graded by rows or columns, A = D*B or
// B*D with B well-conditioned, sigma_min is also within about
// 30*n*eps*cond(B) relative, and so is the result. svdcmp's values, which
// keep the same bounds by their own way, give a result that may differ from
// this one by as much as the two errors together: a few roundings for a
// well-conditioned or graded A, up to about n*eps*cond(A) relative otherwise.
// Aborts after "Matrix/vector dimension error in cond. " on standard output
// when A is not square or has no rows. Exits with status 1 through the kit
// when the decomposition does not converge (or A holds a non-finite value).
double cond(NRMat<double>& A);

// detmat: the determinant of the leading n x n block of A (n = rows of A),
// d * U[0][0] * ... * U[n-1][n-1] from the LU decomposition (NR::ludcmp),
// multiplied up in this order from d = +-1, each product rounded.
//   A  in  n x m, n >= 2, m >= n; A is meant to be square, columns beyond
//          the first n are ignored.
// Aborts after "Matrix/vector dimension error in detmat. " on standard output
// when A has fewer than two rows (1 x 1 included) or fewer columns than rows.
// Exits with status 1 through the kit ("Singular matrix in routine ludcmp")
// when a row of the block is entirely zero. A singular matrix without such a
// row gives a tiny non-zero determinant (its zero pivot becomes 1e-20).
double detmat(NRMat<double>& A);

// invmat: the inverse of A by Gauss-Jordan elimination with full pivoting
// (NR::gaussj).
//   A     in   n x n, n >= 1.
//   Ainv  out  n x n, keeps its storage. May be A, which is then replaced by
//              its inverse.
// Aborts after "Matrix/vector dimension error in invmat. " on standard output
// when A is not square, Ainv is not square or their rows differ (checked in
// this order), or A has no rows; nothing is changed then. Exits with status 1
// through the kit ("gaussj: Singular Matrix") when a pivot is exactly zero.
// Each elimination step streams the whole matrix (unblocked); where the
// inverse only serves to solve A*x = b, LUsolve (solve.h) costs much less
// (docs/performance.md compares the costs).
void invmat(NRMat<double>& A, NRMat<double>& Ainv);

// ---------------------------------------------------------------------------
// Console display
// ---------------------------------------------------------------------------

// All three write to standard output: an empty line, a header line, then the
// elements, one matrix row per line, every line ended by a newline and a
// flush. Stream and formatted output appear in the order written (the C++
// streams stay synchronised with stdio). The stream's notation is never
// changed: in the default notation elements appear in the general format, after
// the stream output operators above in scientific notation.

// showvec: "A vector with <n> components:", then one line of the elements,
// each followed by " " (an empty line for an empty vector).
//   v  in  any size.
// Sets the precision of std::cout to 8, and leaves it so.
void showvec(NRVec<double>& v);

// showmat: "<m>x<n> matrix: ", then each row on a line, each element followed
// by " "; a matrix without columns has no element lines.
//   A  in  any shape.
// Sets the precision of std::cout to 8, and leaves it so.
void showmat(NRMat<double>& A);

// showmat2: as showmat, every element written by printf(format, A[i][j]) with
// nothing added between elements; the precision of std::cout is not touched.
//   A       in  any shape.
//   format  in  a printf format converting exactly one double: text and "%%"
//               anywhere, one conversion of f F e E g G a A with optional
//               flags (-+ #0'), width, precision and the modifier l.
// Aborts after "Format error in showmat2: the element format must convert
// exactly one double (<fault>)" on standard output, before anything else is
// written, when format is null or not such a format (%s, %n, %d, %Lf, '*',
// "%1$f", two conversions or none are all refused).
void showmat2(NRMat<double>& A, const char* format);

// ---------------------------------------------------------------------------
// Matrix files
// ---------------------------------------------------------------------------

// A matrix file is text: the header "m n" (two decimal integers), then the
// m*n elements in row-major order, all separated by white space; line breaks
// carry no meaning to the reader.

// putmat: writes A to the file `name` (created, or replaced if it exists) with
// nine significant digits: the header m, two blanks, n and a newline; then
// each row on a line, every element in the stream's general format with
// precision 9 (as "%.9g") followed by " ", the first element of the file
// right-aligned in 16 characters. For every row written one empty line goes
// to standard output; then "Matrix written in file <name>" and "=======".
//   A     in  any shape; a row without columns writes nothing to the file.
//   name  in  the file name.
// Aborts after "File  <name> could not be opened." and an empty line on
// standard output when the file cannot be opened for writing (a file to be
// replaced also when no file can be made beside it), and in the same
// manner, after "File <name> is the same file as <input>, read by getmat" on
// standard error and with every file left as it was, when `name` leads (by
// name or through a symbolic or hard link) to a file this process has read
// with getmat. Aborts after "File <name> could not be written: <reason>" on
// standard error and "File  <name> could not be written." and an empty line on
// standard output (after the empty lines of the rows) when a write or the
// close fails, a full disk say.
// A new name, or a regular file no other name shares, is written under a
// temporary name beside it and renamed over the name when complete: after a
// failure the older file is whole, and the new file keeps its permission
// bits. A symbolic link, a file with further hard links, a device or a pipe at
// the name is written in place, through it.
void putmat(NRMat<double>& A, const char* name);

// putmat2: writes A with seventeen significant digits, so getmat reads every
// double back bit for bit, to the file named getfname(name), which does not
// overwrite a file that can be read: the header "%d %d\n", then each row as
// "%25.16e " per element and a newline (also for a row without columns).
// Nothing goes to standard output.
//   A     in  any shape.
//   name  in  the name to start from, as for getfname.
// Returns the chosen name, allocated with new[]: the caller owns it and
// releases it with delete[].
// Ends as getfname does for a name it refuses; exits with status 1 after
// "Cannot open file <chosen name>" on standard error when the chosen file
// cannot be opened for writing, and the same way, followed by the line
// "File <chosen name> is the same file as <input>, read by getmat" and with
// every file left as it was, when the chosen file is one this process has
// read with getmat. Exits with status 1 after "Cannot write file <chosen
// name>: <reason>" on standard error when a write or the close fails; the file
// is written as putmat writes its file, so no cut file is left at the name.
char* putmat2(NRMat<double>& A, const char* name);

// getmat: reads the matrix file `name` (either layout above, or any text of
// the same content) and returns a new matrix of the shape in its header.
// Nothing goes to standard output on success.
//   name  in  the file name.
// Aborts after "File  <name> could not be opened." and an empty line on
// standard output when the file cannot be opened for reading, and in the same
// manner after "File  <name> could not be read." or "File  <name> is not a
// matrix file: <fault>." when reading fails or the text is not a matrix file: a
// header that is not two non-negative integers fitting an int, a size whose
// element count cannot be held, an element that is not a number in the range of
// double (inf and nan are numbers), fewer than m*n elements, a token longer
// than 65536 characters, more elements than the memory at hand can hold. No
// half-read matrix is ever returned and nothing is allocated for elements the
// file does not hold. Nothing after the first m*n elements is read but for a
// look-ahead of at most 4096 bytes, so a file that goes on without end (a pipe,
// /dev/zero) costs only what its records need. The name is remembered as an
// input of the process for putmat and putmat2.
NRMat<double> getmat(const char* name);

// getfname: the first free name among `name`, stem1.dat, stem2.dat, ...,
// where the stem is `name` up to its first '.' (all of it when it has none);
// a name is free when it cannot be opened for reading. The numbering starts
// from 1 on every call.
//   name  in  at most 19 characters.
// Returns a new string allocated with new[]: the caller owns it and releases
// it with delete[].
// Aborts after "File name error in getfname: <fault>" on standard output when
// name is null or longer than 19 characters, or when the next numbered name
// to try would be longer than 19 characters.
char* getfname(const char* name);

// ---------------------------------------------------------------------------
// Interactive entry
// ---------------------------------------------------------------------------

// Prompts go to standard output, input is read from standard input. Echoed
// values are written in the current notation and precision of std::cout.

// get_int: asks for an integer in [lo, hi], at most three times: each attempt
// writes "Please enter integer in [<lo>,<hi>]: " on a line of its own and
// reads one integer; a value outside the range leads to the next attempt.
//   n   out  on return the integer read, lo <= n <= hi.
//   lo  in   the lower bound.
//   hi  in   the upper bound (lo > hi admits nothing).
// Aborts after "Input failed." on standard output when no integer in range
// was read in three attempts. A read that fails (not an integer, out of the
// range of int, end of input) leaves std::cin failed: the remaining attempts
// prompt without reading and the call ends with "Input failed.".
void get_int(int& n, int lo, int hi);

// entermat: asks for every element of A, row by row and within a row column
// by column: "Enter A[<i>,<j>]: " (the answer is typed on the same line),
// then echoes "The input you gave: <value>" on a line.
//   A  in/out  any shape, kept; a matrix without rows or columns asks nothing.
// Aborts after "Input failed." on standard output (completing the prompt's
// line) when an element cannot be read as a double (not a number, out of the
// range of double, end of input); elements read before keep their new values.
void entermat(NRMat<double>& A);

// entermat2: writes "Enter matrix size (m,n):" (the first get_int prompt
// follows on the same line), reads the number of rows and of columns, each
// with get_int(..., lo, hi), then asks for the elements as entermat does.
//   lo, hi  in  the bounds of both sizes, any values; lo <= 0 admits matrices
//               without rows or columns, which ask for no elements.
// Returns the new m x n matrix.
// Aborts after "Argument error in entermat2: a matrix size cannot be
// negative" on standard output when a size read is below zero (after both
// sizes were read, before any element is asked for); ends through NR::nrerror
// (exit status 1) naming the shape when the matrix's storage cannot be had;
// otherwise ends as get_int and entermat do.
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
