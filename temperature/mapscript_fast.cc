// The label routines of the map script, eight bytes of a name at a time.
//
// The escapes are found with the word tests of common/swar.h (a test for a
// byte value holds for either byte order); the bytes after the last whole
// word are copied one by one while a table says they need no escape, and
// the rest from the first byte that does goes through the plain code. The
// markup test looks each byte up in a table too.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/swar.h"
#include "temperature/mapscript_internal.h"

namespace nms::varmik::mapscript::label {

namespace {

using nms::common::swar::HasByte;
using nms::common::swar::Load8;

// Whether one of the 8 bytes of w must be escaped.
constexpr bool HasEscapedByte(std::uint64_t w) {
  return HasByte(w, '"') || HasByte(w, '\\') || HasByte(w, '`') || HasByte(w, '\n');
}

// What each of the 256 byte values is in a label: escaped in the gnuplot
// string, enhanced-text markup, or neither. One look-up a byte is cheaper than
// eight word tests per eight bytes for names of city length.
struct ByteClasses {
  bool escaped[256] = {};
  bool markup[256] = {};
  constexpr ByteClasses() {
    for (const char c : {'"', '\\', '`', '\n'}) escaped[static_cast<unsigned char>(c)] = true;
    for (const char c : {'_', '^', '{', '}', '@', '&', '~', '\\'}) {
      markup[static_cast<unsigned char>(c)] = true;
    }
  }
};
constexpr ByteClasses kClasses;

}  // namespace

char* WriteEscapedNameFast(char* out, std::string_view name) {
  std::size_t done = 0;
  for (; done + 8 <= name.size(); done += 8) {
    const std::uint64_t w = Load8(name.data() + done);
    if (HasEscapedByte(w)) break;
    std::memcpy(out, &w, sizeof w);
    out += 8;
  }
  for (; done < name.size(); ++done) {
    const char c = name[done];
    if (kClasses.escaped[static_cast<unsigned char>(c)]) break;
    *out++ = c;
  }
  return WriteEscapedName(out, name.substr(done));
}

bool HasTextMarkupFast(std::string_view name) {
  bool markup = false;
  for (const char c : name) markup |= kClasses.markup[static_cast<unsigned char>(c)];
  return markup;
}

}  // namespace nms::varmik::mapscript::label
