// Internal to the kit: not installed.
//
// The layout of the kit's storage (nr_storage::AllocateBytes, declared in
// kit/nrtypes.h): blocks of at least kLargeBlock bytes are mapped on their
// own, aligned to kHugePage and advised for transparent huge pages, so that
// filling a fresh large block costs one page fault per 2 MiB instead of one
// per 4 KiB; smaller ones come from operator new.
//
// ByteBlock, an owned block of such storage for large byte buffers that are
// not vectors or matrices.
#ifndef NMS_KIT_NRMEMORY_H_
#define NMS_KIT_NRMEMORY_H_

#include <cstddef>
#include <new>
#include <utility>

#include "kit/nrtypes.h"

namespace nr_memory {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

// A block of `bytes` uninitialised bytes from nr_storage::AllocateBytes,
// owned by the object: released when it goes, never copied. Throws
// std::bad_alloc when the storage cannot be had.
class ByteBlock {
 public:
  explicit ByteBlock(std::size_t bytes) : bytes_(bytes), block_(Take(bytes)) {}
  ByteBlock(const ByteBlock&) = delete;
  ByteBlock& operator=(const ByteBlock&) = delete;
  ~ByteBlock() { nr_storage::ReleaseBytes(block_, bytes_); }

  void swap(ByteBlock& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(block_, other.block_);
  }
  char* data() const { return block_; }
  std::size_t size() const { return bytes_; }

 private:
  static char* Take(std::size_t bytes) {
    void* block = nr_storage::AllocateBytes(bytes);
    if (!block) throw std::bad_alloc();
    return static_cast<char*>(block);
  }

  std::size_t bytes_;
  char* block_;
};

}  // namespace nr_memory

#endif  // NMS_KIT_NRMEMORY_H_
