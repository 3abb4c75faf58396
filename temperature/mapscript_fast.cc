// The label routines of the map script, eight bytes of a name at a time.
//
// A byte of w ^ (c repeated) is 0 exactly where w holds c, and
// (v - ones) & ~v & high is nonzero exactly when v has a zero byte. Words are
// loaded with memcpy, so the name needs no alignment; the bytes after the
// last whole word go through the plain code.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "temperature/mapscript_internal.h"

namespace mapscript::fast {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;

constexpr bool HasZeroByte(std::uint64_t v) { return ((v - kOnes) & ~v & kHigh) != 0; }

constexpr bool HasByte(std::uint64_t w, char c) {
  return HasZeroByte(w ^ (kOnes * static_cast<unsigned char>(c)));
}

// Whether one of the 8 bytes of w must be escaped.
constexpr bool HasEscapedByte(std::uint64_t w) {
  return HasByte(w, '"') || HasByte(w, '\\') || HasByte(w, '`') || HasByte(w, '\n');
}

// Whether one of the 8 bytes of w is enhanced-text markup.
constexpr bool HasMarkupByte(std::uint64_t w) {
  return HasByte(w, '_') || HasByte(w, '^') || HasByte(w, '{') || HasByte(w, '}') ||
         HasByte(w, '@') || HasByte(w, '&') || HasByte(w, '~') || HasByte(w, '\\');
}

std::uint64_t Load(const char* at) {
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

}  // namespace

char* WriteEscapedName(char* out, std::string_view name) {
  std::size_t done = 0;
  for (; done + 8 <= name.size(); done += 8) {
    const std::uint64_t w = Load(name.data() + done);
    if (HasEscapedByte(w)) break;
    std::memcpy(out, &w, sizeof w);
    out += 8;
  }
  return plain::WriteEscapedName(out, name.substr(done));
}

bool HasTextMarkup(std::string_view name) {
  std::size_t done = 0;
  for (; done + 8 <= name.size(); done += 8) {
    if (HasMarkupByte(Load(name.data() + done))) return true;
  }
  return plain::HasTextMarkup(name.substr(done));
}

}  // namespace mapscript::fast
