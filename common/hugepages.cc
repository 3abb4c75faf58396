/*
 * Trims a buffer to the 2 MiB-aligned range that lies inside it and hands that range to madvise.
 */
#include "common/hugepages.h"

#include <sys/mman.h>

#include <cstdint>

namespace nms::common {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void AdviseHugePages(void* data, std::size_t bytes) {
  if (bytes < 2 * kHugePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Rounds up, while `last` rounds down: a start of 0x300000 gives 0x400000.
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace nms::common
