// Fuzz target for unpacksty: arbitrary bytes (up to the first NUL) as a style
// text, decoded into a buffer of exactly kStyleClauseSize bytes on the heap so
// that AddressSanitizer sees any write past it.
//
// The clause must be NUL-terminated within the buffer and have one of the two
// shapes, "l lt T lw W" or "p lt T pt P ps S", each value one digit from the
// settings that can be chosen; and it must be the clause of a second decoder
// written here from the table of style-text characters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "plotting/plot_internal.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "style_fuzz: %s\n", what);
    std::abort();
  }
}

// The clause of `style` by the table: mode, line type, point type, width or
// size, the last character that sets one winning.
std::string ExpectedClause(const std::string& style) {
  static const char* const kLineTypes[] = {"k0", "w0", "r1", "g2", "b3", "m4", "c5", "y7"};
  static const char* const kMarkers[] = {"d1", "o1", "s3", "x4", "^5", "*6", "+8"};
  bool points = false;
  char line_type = '1', point_type = '1', size = '1';
  for (const char c : style) {
    if (c == '-') points = false;
    if (c == '.') points = true;
    if (c >= '0' && c <= '9') size = c;
    for (const char* t : kLineTypes) {
      if (c == t[0]) line_type = t[1];
    }
    for (const char* m : kMarkers) {
      if (c == m[0]) points = true, point_type = m[1];
    }
  }
  if (points) {
    return std::string("p lt ") + line_type + " pt " + point_type + " ps " + size;
  }
  return std::string("l lt ") + line_type + " lw " + size;
}

bool OneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

bool WellFormed(const std::string& clause) {
  if (clause.size() == 11) {
    return clause.compare(0, 5, "l lt ") == 0 && OneOf(clause[5], "0123457") &&
           clause.compare(6, 4, " lw ") == 0 && OneOf(clause[10], "0123456789");
  }
  if (clause.size() == 16) {
    return clause.compare(0, 5, "p lt ") == 0 && OneOf(clause[5], "0123457") &&
           clause.compare(6, 4, " pt ") == 0 && OneOf(clause[10], "134568") &&
           clause.compare(11, 4, " ps ") == 0 && OneOf(clause[15], "0123456789");
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string style(bytes, strnlen(bytes, size));
  const std::unique_ptr<char[]> clause(new char[kStyleClauseSize]);
  std::memset(clause.get(), 'X', kStyleClauseSize);
  unpacksty(style.c_str(), clause.get());
  const std::size_t length = strnlen(clause.get(), kStyleClauseSize);
  Check(length < static_cast<std::size_t>(kStyleClauseSize), "clause not NUL-terminated");
  const std::string text(clause.get(), length);
  Check(WellFormed(text), "clause of neither shape");
  Check(text == ExpectedClause(style), "clause differs from the table's");
  return 0;
}
