// Storage of the kit's vectors and matrices: large blocks are mappings of
// their own, aligned to huge pages, and one released mapping is kept for
// reuse.
#include <sys/mman.h>

#include <cstdint>
#include <mutex>

#include "kit/nrtypes.h"

namespace nr_memory {
namespace {

// The one released mapping kept for reuse (size 0: none), and its guard.
struct KeptMapping {
  void* block = nullptr;
  std::size_t size = 0;
};

std::mutex g_kept_mutex;
KeptMapping g_kept;

KeptMapping TakeKept() {
  std::lock_guard<std::mutex> lock(g_kept_mutex);
  KeptMapping taken = g_kept;
  g_kept = KeptMapping{};
  return taken;
}

// A fresh mapping of `size` bytes (a multiple of kHugePage) starting on a
// huge-page boundary. One huge page more than needed is mapped so that an
// aligned start lies inside; the unused head and tail are given back at once.
void* MapAligned(std::size_t size) {
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(raw, aligned - start);
  const std::size_t tail = (start + size + kHugePage) - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, size, MADV_HUGEPAGE);  // advice only: its result does not matter
  return block;
}

// A mapping of `size` bytes built on the kept one: cut down when that is
// larger, or moved to the head of a fresh aligned mapping when it is smaller
// (the page tables move with it, so its pages stay and stay huge), leaving
// only the rest to be cleared by the kernel.
void* Reuse(KeptMapping kept, std::size_t size) {
  char* const old = static_cast<char*>(kept.block);
  if (kept.size >= size) {
    if (kept.size > size) munmap(old + size, kept.size - size);
    return old;
  }
  void* block = MapAligned(size);
  if (mremap(old, kept.size, kept.size, MREMAP_MAYMOVE | MREMAP_FIXED, block) == MAP_FAILED) {
    munmap(old, kept.size);  // the fresh mapping serves on its own
  }
  return block;
}

}  // namespace

void* AllocateBytes(std::size_t bytes) {
  if (bytes < kLargeBlock) return ::operator new(bytes);
  const std::size_t size = MappedSize(bytes);
  const KeptMapping kept = TakeKept();
  if (kept.size == 0) return MapAligned(size);
  try {
    return Reuse(kept, size);
  } catch (...) {
    munmap(kept.block, kept.size);
    throw;
  }
}

void ReleaseBytes(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes < kLargeBlock) {
    ::operator delete(block);
    return;
  }
  KeptMapping released{block, MappedSize(bytes)};
  if (released.size <= kKeptMappingLimit) {
    // Keep the larger of the released mapping and the one kept so far.
    std::lock_guard<std::mutex> lock(g_kept_mutex);
    if (released.size > g_kept.size) std::swap(released, g_kept);
  }
  if (released.size > 0) munmap(released.block, released.size);
}

}  // namespace nr_memory
