// Internal to common: not installed.
//
// The white-space rule of common/tokens.h for 64 bytes at once: the fast
// tokenizers find token starts and ends in these masks; and the control
// bytes among 16, for the fast name checks. Both are built on the kit's
// 16-byte masks (kit/kernels/vec.h). The tests hold the masks to
// nms::common::text::IsSpace for every byte value.
#ifndef NMS_COMMON_TOKENS_FAST_H_
#define NMS_COMMON_TOKENS_FAST_H_

#include <cstddef>
#include <cstdint>

#include "common/tokens.h"
#include "kit/kernels/vec.h"

namespace nms::common::text {

// Bytes a space mask covers.
constexpr std::size_t kMaskBytes = 64;

// The 16-byte masks of the kit's kernels: white space (SpaceMask16, the rule
// of IsSpace) and control bytes (ControlMask16).
using nms::kit::kernels::ControlMask16;
using nms::kit::kernels::SpaceMask16;

// A mask of the white-space bytes among the kMaskBytes / 2 at p (bit i for
// byte i); all of them must be readable.
inline std::uint32_t SpaceMask32(const char* p) {
  return SpaceMask16(p) | (SpaceMask16(p + 16) << 16);
}

// A mask of the white-space bytes among the kMaskBytes at p (bit i for byte
// i); all of them must be readable.
inline std::uint64_t SpaceMask64(const char* p) {
  return std::uint64_t{SpaceMask32(p)} | (std::uint64_t{SpaceMask32(p + kMaskBytes / 2)} << 32);
}

}  // namespace nms::common::text

#endif  // NMS_COMMON_TOKENS_FAST_H_
