// Internal to matutl02: not installed.
//
// The parsing cores of the matrix files: the text of a matrix file and the
// choice of a numbered file name. Neither ends the process; getmat and
// getfname call them and then fail in their own style. Tests and fuzz targets
// drive these directly.
#ifndef NMS_MATRIX_MATFILE_H_
#define NMS_MATRIX_MATFILE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "kit/nrtypes.h"

namespace nms::matutl02 {

// The longest name getfname accepts or generates, in characters.
constexpr int kMaxFileNameLength = 19;

struct ParsedMatrix {
  NRMat<double> matrix;     // m x n, complete, when fault is empty
  std::string fault;        // what is wrong with the text, "" when nothing
  bool unreadable = false;  // the fault is a read error of the source
};

// A source of the bytes of a matrix file: puts at most `size` bytes into
// `buffer` and returns how many, 0 at the end, kReadError when reading fails.
using ByteSource = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;
constexpr std::ptrdiff_t kReadError = -1;

// ParseMatrix: parses the bytes of a matrix file from `source`, as
// ParseMatrixText does with a whole text, asking for 4096 bytes at a time and
// nothing once the last of the m*n numbers has ended: at most one such chunk
// beyond it is read, and an endless source is read only as far as the
// records need. Beyond the faults of ParseMatrixText: a token longer than
// 65536 characters, a read error (unreadable set), and storage that cannot be
// had (elements read beyond what the machine's memory can hold, or an
// allocation that fails: "has more elements than can be held"). Never
// throws.
ParsedMatrix ParseMatrix(const ByteSource& source);

// Parses the text of a matrix file: the header, two non-negative decimal
// integers m and n (an optional leading '+'), then at least m*n numbers in
// row-major order, all separated by white space (line breaks carry no
// meaning); anything after the m*n numbers is ignored. A number is a whole
// token in the C++ from_chars general form (optional leading '+', decimal
// with optional exponent, inf, infinity, nan, nan(...), each optionally
// signed), so a text written with "%25.16e" reads back bit for bit.
// Faults: a header that is not two such integers or whose values do not fit
// an int, a matrix without columns of more than 65536 rows (its row table
// alone would be storage the text does not account for), an element count
// m*n that no vector could hold, an element token
// that is not a number or lies outside the range of double (overflow or
// underflow below the smallest subnormal), fewer than m*n numbers. No storage
// is reserved for elements the text does not hold: the matrix is allocated
// only once all m*n numbers have been read.
ParsedMatrix ParseMatrixText(std::string_view text);

struct ChosenFileName {
  std::string name;   // the first free candidate when fault is empty
  std::string fault;  // why no name can be given, "" when nothing
};

// Chooses a file name as getfname does: the candidates are `name`, then
// stem + k + ".dat" for k = 1, 2, ..., the stem being `name` up to its first
// '.'; the first candidate for which `readable` is false is chosen.
// Faults: a null name, a name longer than kMaxFileNameLength characters, and
// a generated candidate longer than that (the search stops there, so it ends
// for every `readable`).
ChosenFileName ChooseFileName(const char* name,
                              const std::function<bool(const std::string&)>& readable);

}  // namespace nms::matutl02

#endif  // NMS_MATRIX_MATFILE_H_
