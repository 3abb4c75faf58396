// Internal to the kit: not installed.
//
// The layout of the kit's storage (nms::kit::storage::AllocateBytes, declared in
// kit/nrtypes.h): blocks of at least kLargeBlock bytes are mapped on their
// own, aligned to kHugePage and advised for transparent huge pages, so that
// filling a fresh large block costs one page fault per 2 MiB instead of one
// per 4 KiB; smaller ones come from operator new.
#ifndef NMS_KIT_NRMEMORY_H_
#define NMS_KIT_NRMEMORY_H_

#include <cstddef>

namespace nms::kit::memory {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

}  // namespace nms::kit::memory

#endif  // NMS_KIT_NRMEMORY_H_
