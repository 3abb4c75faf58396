// Internal to common: not installed.
//
// Transparent huge pages for large buffers that a program fills once and
// then reads through: filling a fresh buffer then costs one page fault per
// 2 MiB instead of one per 4 KiB.
#ifndef NMS_COMMON_HUGEPAGES_H_
#define NMS_COMMON_HUGEPAGES_H_

#include <cstddef>

namespace nms::common {

// AdviseHugePages: asks the kernel to back the whole 2 MiB pages that lie
// inside [data, data + bytes) with transparent huge pages. Call it before the
// buffer is first written. Advice only: nothing changes but the speed, and a
// buffer smaller than two huge pages is left as it is.
//   data   in  the start of the buffer (any alignment).
//   bytes  in  its length.
void AdviseHugePages(void* data, std::size_t bytes);

}  // namespace nms::common

#endif  // NMS_COMMON_HUGEPAGES_H_
