// Storage of the kit's vectors, matrices and byte blocks (layout in
// kit/nrmemory.h), and the failure messages of NRVec and NRMat.
#include "kit/nrmemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "kit/nr.h"
#include "kit/nrtypes.h"

namespace nms::kit::storage {

void VectorFailed(int n) {
  char message[96];
  std::snprintf(message, sizeof message,
                "allocation failure in NRVec: no storage for a vector of %d elements", n);
  NR::nrerror(message);
}

void MatrixFailed(int m, int n) {
  char message[96];
  std::snprintf(message, sizeof message,
                "allocation failure in NRMat: no storage for a %d x %d matrix", m, n);
  NR::nrerror(message);
}

namespace {

using nms::kit::memory::kHugePage;
using nms::kit::memory::kLargeBlock;

constexpr std::size_t MappedSize(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// A fresh mapping of `size` bytes (a multiple of kHugePage) starting on a
// huge-page boundary, or nullptr. One huge page more than needed is mapped so
// that an aligned start lies inside; the unused head and tail are given back
// at once.
void* MapAligned(std::size_t size) {
  void* raw =
      mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(raw, aligned - start);
  const std::size_t tail = (start + size + kHugePage) - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, size, MADV_HUGEPAGE);  // advice only: its result does not matter
  return block;
}

}  // namespace

void* AllocateBytes(std::size_t bytes) noexcept {
  if (bytes < kLargeBlock) return ::operator new(bytes, std::nothrow);
  if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePage) return nullptr;
  return MapAligned(MappedSize(bytes));
}

void ReleaseBytes(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes < kLargeBlock) {
    ::operator delete(block);
  } else {
    munmap(block, MappedSize(bytes));
  }
}

}  // namespace nms::kit::storage
