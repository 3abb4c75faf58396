// Internal to the kit: not installed.
//
// ByteBlock, an owned block of uninitialised bytes for large buffers that
// are not vectors or matrices (the city-file texts and the name tables).
// Blocks of at least kLargeBlock bytes are mapped on their own, aligned to
// kHugePage and advised for transparent huge pages; smaller ones come from
// operator new.
#ifndef NMS_KIT_NRMEMORY_H_
#define NMS_KIT_NRMEMORY_H_

#include <cstddef>
#include <utility>

namespace nr_memory {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

// AllocateBytes: `bytes` (at least 1) uninitialised bytes, aligned for any
// element type; a block of kLargeBlock bytes or more starts on a kHugePage
// boundary. Throws std::bad_alloc when there is no such storage. Release it
// with ReleaseBytes and the same size.
void* AllocateBytes(std::size_t bytes);

// ReleaseBytes: gives back a block of AllocateBytes of `bytes` bytes
// (nullptr: nothing to do).
void ReleaseBytes(void* block, std::size_t bytes);

// A block of `bytes` uninitialised bytes from AllocateBytes, owned by the
// object: released when it goes, never copied.
class ByteBlock {
 public:
  explicit ByteBlock(std::size_t bytes)
      : bytes_(bytes), block_(static_cast<char*>(AllocateBytes(bytes))) {}
  ByteBlock(const ByteBlock&) = delete;
  ByteBlock& operator=(const ByteBlock&) = delete;
  ~ByteBlock() { ReleaseBytes(block_, bytes_); }

  void swap(ByteBlock& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(block_, other.block_);
  }
  char* data() const { return block_; }
  std::size_t size() const { return bytes_; }

 private:
  std::size_t bytes_;
  char* block_;
};

}  // namespace nr_memory

#endif  // NMS_KIT_NRMEMORY_H_
