// Internal to common: not installed.
//
// The white-space rule of common/tokens.h for 64 bytes at once: the fast
// tokenizers find token starts and ends in these masks; and the control
// bytes among 16, for the fast name checks. The tests hold the
// masks to nms::common::text::IsSpace for every byte value.
#ifndef NMS_COMMON_TOKENS_FAST_H_
#define NMS_COMMON_TOKENS_FAST_H_

#include <cstddef>
#include <cstdint>

#include "common/tokens.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nms::common::text {

// Bytes a space mask covers.
constexpr std::size_t kMaskBytes = 64;

#if defined(__SSE2__)
// A mask of the white-space bytes among the 16 at p (bit i for byte i): ' '
// and the bytes '\t' to '\r'.
inline unsigned SpaceMask16(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                     _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('\t' - 1)),
                                                   _mm_cmplt_epi8(bytes, _mm_set1_epi8('\r' + 1))));
  return static_cast<unsigned>(_mm_movemask_epi8(space));
}
#endif

// A mask of the control bytes among the 16 at p (bit i for byte i): those
// below 0x20, and DEL. All 16 must be readable.
inline unsigned ControlMask16(const char* p) {
#if defined(__SSE2__)
  // The bytes that equal their minimum with 0x1F, or 0x7F.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1f)), bytes);
  const __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7f));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(below, del)));
#else
  unsigned control = 0;
  for (int i = 0; i < 16; ++i) {
    const auto byte = static_cast<unsigned char>(p[i]);
    if (byte < 0x20 || byte == 0x7f) control |= 1u << i;
  }
  return control;
#endif
}

// A mask of the white-space bytes among the kMaskBytes / 2 at p (bit i for
// byte i); all of them must be readable.
inline std::uint32_t SpaceMask32(const char* p) {
#if defined(__SSE2__)
  return SpaceMask16(p) | (SpaceMask16(p + 16) << 16);
#else
  std::uint32_t spaces = 0;
  for (std::size_t i = 0; i < kMaskBytes / 2; ++i) {
    if (IsSpace(p[i])) spaces |= std::uint32_t{1} << i;
  }
  return spaces;
#endif
}

// A mask of the white-space bytes among the kMaskBytes at p (bit i for byte
// i); all of them must be readable.
inline std::uint64_t SpaceMask64(const char* p) {
  return std::uint64_t{SpaceMask32(p)} | (std::uint64_t{SpaceMask32(p + kMaskBytes / 2)} << 32);
}

}  // namespace nms::common::text

#endif  // NMS_COMMON_TOKENS_FAST_H_
