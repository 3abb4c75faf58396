// The label routines of the map script, eight bytes of a name at a time.
//
// The escapes are found with the word tests of common/swar.h (a test for a
// byte value holds for either byte order); the bytes after the last whole
// word are copied one by one while a table says they need no escape, and
// the rest from the first byte that does goes through the plain code. The
// markup test looks each byte up in a table too.
//
// A name record is read as three words whatever the name's length: its
// end, and whether every byte of the name is one that needs neither an
// escape nor the noenhanced mark, are found in the words at once, and such a
// name (as nearly every city's) is stored as the words are. Other names go
// through the routines above. The positions are written by
// nms::common::WriteFixedInline.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/format.h"
#include "common/swar.h"
#include "temperature/mapscript.h"
#include "temperature/mapscript_internal.h"

namespace nms::varmik::mapscript {

namespace {

using nms::common::swar::HasByte;
using nms::common::swar::kHigh;
using nms::common::swar::kOnes;
using nms::common::swar::Load8;
using nms::common::swar::Repeat;
using nms::common::swar::ZeroBytes;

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

// The high bit of each byte of v (every byte below 0x80) that lies in
// [lo, hi]: a byte plus 0x80 - lo reaches 0x80 exactly from lo on, plus
// 0x7f - hi exactly above hi, and neither sum carries into the next byte.
constexpr std::uint64_t BytesInRange(std::uint64_t v, unsigned char lo, unsigned char hi) {
  return (v + kOnes * (0x80u - lo)) & ~(v + kOnes * (0x7Fu - hi)) & kHigh;
}

// The high bit of each byte of w that is not surely plain in a label. A
// letter, a digit, '-', '.', '/' or a byte from 0x80 is neither escaped nor
// markup; any other byte may be.
constexpr std::uint64_t UnsureBytes(std::uint64_t w) {
  const std::uint64_t low = w & ~kHigh;
  const std::uint64_t letters = BytesInRange(low | Repeat(0x20), 'a', 'z');  // A-Z onto a-z
  const std::uint64_t digits = BytesInRange(low, '-', '9');                  // - . / 0-9
  return ~(w | letters | digits) & kHigh;
}

// The bytes of a word before its first zero byte (all eight when it has
// none), from ZeroBytes of the word, whose lowest bit is exact.
constexpr std::uint64_t BytesBefore(std::uint64_t zero) { return ((zero & (0 - zero)) >> 7) - 1; }

// A label position, by nms::common::WriteFixedInline (a lambda,
// so that WriteLabelTail inlines it).
constexpr auto kWritePosition = [](char* out, double value) {
  return nms::common::WriteFixedInline(out, value, kLabelPrecision);
};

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
  return WriteEscapedNamePlain(out, name.substr(done));
}

bool HasTextMarkupFast(std::string_view name) {
  bool markup = false;
  for (const char c : name) markup |= kClasses.markup[static_cast<unsigned char>(c)];
  return markup;
}

char* WriteLabelLineFast(char* out, std::string_view name, double x, double y) {
  std::memcpy(out, kLabelHead.data(), kLabelHead.size());
  out = WriteEscapedNameFast(out + kLabelHead.size(), name);
  return WriteLabelTail(out, x, y, HasTextMarkupFast(name), kWritePosition);
}

char* WriteRecordLabelLineFast(char* out, const char* record, double x, double y) {
  static_assert(kNameRecordBytes == 20, "words at 0 and 8 and four bytes at 16 cover a record");
  if (!nms::common::swar::kLittleEndian) return WriteRecordLabelLinePlain(out, record, x, y);
  std::uint32_t last;
  std::memcpy(&last, record + 16, sizeof last);
  // The record's last four bytes fill the third word up with letters, which
  // neither end the name nor need a look.
  const std::uint64_t words[3] = {Load8(record), Load8(record + 8), last | (Repeat('a') << 32)};
  const std::uint64_t zero[3] = {ZeroBytes(words[0]), ZeroBytes(words[1]), ZeroBytes(words[2])};
  if ((zero[0] | zero[1] | zero[2]) == 0) return WriteRecordLabelLinePlain(out, record, x, y);
  // The name's bytes in each word, and its length.
  const std::uint64_t in_name[3] = {BytesBefore(zero[0]), zero[0] != 0 ? 0 : BytesBefore(zero[1]),
                                    (zero[0] | zero[1]) != 0 ? 0 : BytesBefore(zero[2])};
  const std::size_t length = zero[0] != 0 ? static_cast<std::size_t>(__builtin_ctzll(zero[0])) / 8
                             : zero[1] != 0
                                 ? 8 + static_cast<std::size_t>(__builtin_ctzll(zero[1])) / 8
                                 : 16 + static_cast<std::size_t>(__builtin_ctzll(zero[2])) / 8;
  const std::uint64_t unsure = (UnsureBytes(words[0]) & in_name[0]) |
                               (UnsureBytes(words[1]) & in_name[1]) |
                               (UnsureBytes(words[2]) & in_name[2]);
  std::memcpy(out, kLabelHead.data(), kLabelHead.size());
  out += kLabelHead.size();
  bool markup = false;
  if (unsure == 0) {
    // The name as it stands: the record's bytes, of which the name's are kept.
    std::memcpy(out, &words[0], sizeof words[0]);
    std::memcpy(out + 8, &words[1], sizeof words[1]);
    std::memcpy(out + 16, &last, sizeof last);
    out += length;
  } else {
    const std::string_view name(record, length);
    out = WriteEscapedNameFast(out, name);
    markup = HasTextMarkupFast(name);
  }
  return WriteLabelTail(out, x, y, markup, kWritePosition);
}

}  // namespace nms::varmik::mapscript
