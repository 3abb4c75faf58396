// The label routines of the map script, eight bytes of a name at a time.
//
// The escapes are found with the word tests of common/swar.h (a test for a
// byte value holds for either byte order). The bytes after the last whole
// word are tested as one word too, padded with NUL bytes (never escaped);
// only a tail that needs an escape goes through the plain code. The markup
// test looks each byte up in a table.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/swar.h"
#include "temperature/mapscript_internal.h"

namespace nms::varmik::mapscript::fast {

namespace {

using nms::common::swar::HasByte;
using nms::common::swar::Load8;

// Whether one of the 8 bytes of w must be escaped.
constexpr bool HasEscapedByte(std::uint64_t w) {
  return HasByte(w, '"') || HasByte(w, '\\') || HasByte(w, '`') || HasByte(w, '\n');
}

// Which bytes are enhanced-text markup: a table of the 256 byte values, so
// that a name is tested with one look-up per byte (eight word tests per eight
// bytes cost more than that for names of city length).
struct MarkupTable {
  bool is_markup[256] = {};
  constexpr MarkupTable() {
    for (const char c : {'_', '^', '{', '}', '@', '&', '~', '\\'}) {
      is_markup[static_cast<unsigned char>(c)] = true;
    }
  }
};
constexpr MarkupTable kMarkup;

// The last name.size() - done (< 8) bytes of `name` as one word, NUL-padded.
std::uint64_t TailWord(std::string_view name, std::size_t done) {
  std::uint64_t w = 0;
  std::memcpy(&w, name.data() + done, name.size() - done);
  return w;
}

}  // namespace

char* WriteEscapedName(char* out, std::string_view name) {
  std::size_t done = 0;
  for (; done + 8 <= name.size(); done += 8) {
    const std::uint64_t w = Load8(name.data() + done);
    if (HasEscapedByte(w)) break;
    std::memcpy(out, &w, sizeof w);
    out += 8;
  }
  if (done + 8 > name.size() && !HasEscapedByte(TailWord(name, done))) {
    std::memcpy(out, name.data() + done, name.size() - done);
    return out + (name.size() - done);
  }
  return plain::WriteEscapedName(out, name.substr(done));
}

bool HasTextMarkup(std::string_view name) {
  bool markup = false;
  for (const char c : name) markup |= kMarkup.is_markup[static_cast<unsigned char>(c)];
  return markup;
}

}  // namespace nms::varmik::mapscript::fast
