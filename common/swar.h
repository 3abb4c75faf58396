// Internal to common: not installed.
//
// Word-at-a-time helpers: eight bytes of text handled as one 64-bit word,
// loaded with memcpy (no alignment needed) in little-endian order, so that
// the first byte of the text is the lowest byte of the word. Code that uses
// them keeps a byte-by-byte form beside it for other byte orders.
#ifndef NMS_COMMON_SWAR_H_
#define NMS_COMMON_SWAR_H_

#include <cstdint>
#include <cstring>

namespace nms::common::swar {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// Every byte 0x01; every byte 0x80 (the high bit of each byte).
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;

// `c` in every byte.
constexpr std::uint64_t Repeat(char c) { return kOnes * static_cast<unsigned char>(c); }

// The eight bytes at p.
inline std::uint64_t Load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Nonzero exactly when v has a zero byte; then its lowest set bit is the high
// bit of the first (lowest) zero byte. (A borrow out of that byte may flag
// bytes above it as well, so only the lowest bit is exact.)
constexpr std::uint64_t ZeroBytes(std::uint64_t v) { return (v - kOnes) & ~v & kHigh; }

constexpr bool HasZeroByte(std::uint64_t v) { return ZeroBytes(v) != 0; }

// Whether one of the bytes of w is c.
constexpr bool HasByte(std::uint64_t w, char c) { return HasZeroByte(w ^ Repeat(c)); }

}  // namespace nms::common::swar

#endif  // NMS_COMMON_SWAR_H_
