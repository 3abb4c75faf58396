// The label routines of the map script, eight bytes of a name at a time.
//
// The words are tested with the helpers of common/swar.h (a test for a byte
// value holds for either byte order); the bytes after the last whole word go
// through the plain code.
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

// Whether one of the 8 bytes of w is enhanced-text markup.
constexpr bool HasMarkupByte(std::uint64_t w) {
  return HasByte(w, '_') || HasByte(w, '^') || HasByte(w, '{') || HasByte(w, '}') ||
         HasByte(w, '@') || HasByte(w, '&') || HasByte(w, '~') || HasByte(w, '\\');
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
  return plain::WriteEscapedName(out, name.substr(done));
}

bool HasTextMarkup(std::string_view name) {
  std::size_t done = 0;
  for (; done + 8 <= name.size(); done += 8) {
    if (HasMarkupByte(Load8(name.data() + done))) return true;
  }
  return plain::HasTextMarkup(name.substr(done));
}

}  // namespace nms::varmik::mapscript::fast
