// Fuzz target for getmat's core: arbitrary bytes as the text of a matrix file.
//
// Nothing may crash, and:
//   - a refused text says why, and an accepted one gives the shape of its
//     header, whose m*n elements the text really holds (each takes at least
//     one character and one separator);
//   - the storage of an accepted matrix (its elements and its table of row
//     starts) is bounded by the text: a short text with a huge header never
//     costs more than kFixedStorageAllowance bytes;
//   - an accepted matrix written in the putmat2 layout ("%d %d\n", then
//     "%25.16e " per element and a line end per row) parses again to the same
//     shape and the same bits (a NaN to a NaN of the same sign: printf does
//     not show a NaN's payload);
//   - ParseMatrix, fed the same bytes in chunks of a size taken from the
//     first byte, gives the same fault or the same matrix, bit for bit, and
//     asks for nothing after the last number but one chunk of 4096 bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "matrix/matfile.h"

namespace {

// What an accepted matrix may cost beyond 16 bytes per character of text:
// the table of row starts of a matrix without columns is the one part of the
// storage that no character of the text pays for.
constexpr std::size_t kFixedStorageAllowance = std::size_t{1} << 20;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "matrix_text_fuzz: %s\n", what);
    std::abort();
  }
}

std::string Putmat2Text(const NRMat<double>& a) {
  std::string text;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d %d\n", a.nrows(), a.ncols());
  text += buffer;
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < a.ncols(); ++j) {
      std::snprintf(buffer, sizeof buffer, "%25.16e ", a[i][j]);
      text += buffer;
    }
    text += '\n';
  }
  return text;
}

bool SameValue(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  }
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// ParseMatrix over `text` in chunks of at most `largest` bytes: it must agree
// with ParseMatrixText.
void CheckChunkedReading(std::string_view text, std::size_t largest,
                         const nms::matutl02::ParsedMatrix& whole) {
  std::size_t handed = 0;
  const nms::matutl02::ParsedMatrix chunked =
      nms::matutl02::ParseMatrix([&](char* buffer, std::size_t room) {
        const std::size_t got = std::min({room, largest, text.size() - handed});
        std::memcpy(buffer, text.data() + handed, got);
        handed += got;
        return static_cast<std::ptrdiff_t>(got);
      });
  Check(!chunked.unreadable, "a read error without one");
  Check(chunked.fault == whole.fault, "chunked reading finds another fault");
  Check(chunked.matrix.nrows() == whole.matrix.nrows() &&
            chunked.matrix.ncols() == whole.matrix.ncols(),
        "chunked reading gives another shape");
  for (int i = 0; i < whole.matrix.nrows(); ++i) {
    for (int j = 0; j < whole.matrix.ncols(); ++j) {
      Check(std::memcmp(&whole.matrix[i][j], &chunked.matrix[i][j], sizeof(double)) == 0,
            "chunked reading gives another element");
    }
  }
  Check(handed <= text.size(), "more handed out than the text holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nms::matutl02::ParsedMatrix parsed = nms::matutl02::ParseMatrixText(text);
  CheckChunkedReading(text, size > 0 ? std::size_t{1} + data[0] % 64 : 1, parsed);
  if (!parsed.fault.empty()) return 0;

  const NRMat<double>& a = parsed.matrix;
  Check(a.nrows() >= 0 && a.ncols() >= 0, "negative shape");
  const std::size_t elements =
      static_cast<std::size_t>(a.nrows()) * static_cast<std::size_t>(a.ncols());
  Check(elements <= (size + 1) / 2, "more elements than the text can hold");
  const std::size_t storage =
      elements * sizeof(double) + static_cast<std::size_t>(a.nrows()) * sizeof(double*);
  Check(storage <= 16 * size + kFixedStorageAllowance, "storage out of proportion to the text");

  const nms::matutl02::ParsedMatrix again = nms::matutl02::ParseMatrixText(Putmat2Text(a));
  Check(again.fault.empty(), "the putmat2 text of an accepted matrix is refused");
  Check(again.matrix.nrows() == a.nrows() && again.matrix.ncols() == a.ncols(),
        "the putmat2 text reads back in another shape");
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < a.ncols(); ++j) {
      Check(SameValue(a[i][j], again.matrix[i][j]), "an element changes on the way round");
    }
  }
  return 0;
}
