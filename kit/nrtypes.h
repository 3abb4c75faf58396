// Dense vector and matrix types of the numerical kit layer.
//
// NRVec<T> is a zero-based vector, NRMat<T> a zero-based row-major matrix kept
// in one block of m*n elements with a table of m row starts, so that a[i] is a
// pointer to row i and a[i][j] its element j. Both are deliberately small:
//  - construction with a size allocates and leaves the elements uninitialised;
//  - copy construction is deep, so an argument passed by value is a private copy;
//  - assignment to itself does nothing; otherwise the target takes the source's
//    size or shape (its storage is replaced only when that differs) and a copy
//    of every element;
//  - element access is unchecked in release builds (a debug assertion guards it);
//  - empty vectors and matrices with no rows or no columns are valid objects.
// Large blocks of plain elements are mapped on their own and offered to the
// kernel for transparent huge pages (see nr_memory below).
#ifndef NMS_KIT_NRTYPES_H_
#define NMS_KIT_NRTYPES_H_

#include <cassert>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace nr_memory {

// Blocks of at least this many bytes get a mapping of their own, aligned to
// kHugePage and advised for huge pages: touching fresh memory then costs one
// fault per 2 MiB instead of one per 4 KiB page, which dominates the time of
// filling a large block once. Smaller blocks come from operator new.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

// A released large mapping of at most this many bytes is kept for the next
// large block instead of being unmapped at once (one such mapping at a
// time), so that a program which frees a big buffer and then allocates a
// matrix reuses pages that are already in place rather than having the
// kernel clear new ones. The bound caps what a process holds on to unused.
constexpr std::size_t kKeptMappingLimit = std::size_t{256} << 20;

constexpr std::size_t MappedSize(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Uninitialised storage of `bytes` bytes (at least 1), aligned for any
// element type; its contents are unspecified (a reused mapping keeps what it
// held). Throws std::bad_alloc when there is none. Release it with
// ReleaseBytes and the same size. Safe to call from several threads.
void* AllocateBytes(std::size_t bytes);

// Gives back a block of AllocateBytes (nullptr: nothing to do). A large one
// of at most kKeptMappingLimit bytes may be kept for the next large block.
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

// n uninitialised elements of T (nullptr for n == 0), and their release.
// Plain element types (double, int, pointers) take AllocateBytes; others
// are made with new[].
template <class T>
T* Allocate(std::size_t n) {
  if (n == 0) return nullptr;
  if constexpr (std::is_trivial_v<T>) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateBytes(n * sizeof(T)));
  } else {
    return new T[n];
  }
}

template <class T>
void Release(T* p, std::size_t n) {
  if constexpr (std::is_trivial_v<T>) {
    ReleaseBytes(p, n * sizeof(T));
  } else {
    delete[] p;
  }
}

}  // namespace nr_memory

template <class T>
class NRVec {
 public:
  NRVec() = default;

  // n elements, uninitialised.
  explicit NRVec(int n) : n_(n), v_(nr_memory::Allocate<T>(n > 0 ? n : 0)) { assert(n >= 0); }

  // n elements, each equal to a.
  NRVec(const T& a, int n) : NRVec(n) {
    for (int i = 0; i < n_; ++i) v_[i] = a;
  }

  // n elements copied from the array a.
  NRVec(const T* a, int n) : NRVec(n) {
    for (int i = 0; i < n_; ++i) v_[i] = a[i];
  }

  NRVec(const NRVec& rhs) : NRVec(rhs.n_) {
    for (int i = 0; i < n_; ++i) v_[i] = rhs.v_[i];
  }

  NRVec(NRVec&& rhs) noexcept
      : n_(std::exchange(rhs.n_, 0)), v_(std::exchange(rhs.v_, nullptr)) {}

  NRVec& operator=(const NRVec& rhs) {
    if (this == &rhs) return *this;
    if (n_ != rhs.n_) {
      nr_memory::Release(v_, Count());
      n_ = rhs.n_;
      v_ = nr_memory::Allocate<T>(Count());
    }
    for (int i = 0; i < n_; ++i) v_[i] = rhs.v_[i];
    return *this;
  }

  NRVec& operator=(NRVec&& rhs) noexcept {
    if (this != &rhs) {
      nr_memory::Release(v_, Count());
      n_ = std::exchange(rhs.n_, 0);
      v_ = std::exchange(rhs.v_, nullptr);
    }
    return *this;
  }

  ~NRVec() { nr_memory::Release(v_, Count()); }

  T& operator[](int i) {
    assert(i >= 0 && i < n_);
    return v_[i];
  }
  const T& operator[](int i) const {
    assert(i >= 0 && i < n_);
    return v_[i];
  }

  int size() const { return n_; }

 private:
  std::size_t Count() const { return n_ > 0 ? static_cast<std::size_t>(n_) : 0; }

  int n_ = 0;
  T* v_ = nullptr;
};

template <class T>
class NRMat {
 public:
  NRMat() = default;

  // m rows of n elements, uninitialised.
  NRMat(int m, int n) { Allocate(m, n); }

  // m rows of n elements, each equal to a.
  NRMat(const T& a, int m, int n) : NRMat(m, n) {
    for (std::size_t k = 0; k < Count(); ++k) block_[k] = a;
  }

  // m rows of n elements copied row by row from the row-major array a.
  NRMat(const T* a, int m, int n) : NRMat(m, n) {
    for (std::size_t k = 0; k < Count(); ++k) block_[k] = a[k];
  }

  NRMat(const NRMat& rhs) : NRMat(rhs.m_, rhs.n_) { CopyElements(rhs); }

  NRMat(NRMat&& rhs) noexcept
      : m_(std::exchange(rhs.m_, 0)),
        n_(std::exchange(rhs.n_, 0)),
        block_(std::exchange(rhs.block_, nullptr)),
        rows_(std::exchange(rhs.rows_, nullptr)) {}

  NRMat& operator=(const NRMat& rhs) {
    if (this == &rhs) return *this;
    if (m_ != rhs.m_ || n_ != rhs.n_) {
      Release();
      Allocate(rhs.m_, rhs.n_);
    }
    CopyElements(rhs);
    return *this;
  }

  NRMat& operator=(NRMat&& rhs) noexcept {
    if (this != &rhs) {
      Release();
      m_ = std::exchange(rhs.m_, 0);
      n_ = std::exchange(rhs.n_, 0);
      block_ = std::exchange(rhs.block_, nullptr);
      rows_ = std::exchange(rhs.rows_, nullptr);
    }
    return *this;
  }

  ~NRMat() { Release(); }

  T* operator[](int i) {
    assert(i >= 0 && i < m_);
    return rows_[i];
  }
  const T* operator[](int i) const {
    assert(i >= 0 && i < m_);
    return rows_[i];
  }

  int nrows() const { return m_; }
  int ncols() const { return n_; }

 private:
  std::size_t Count() const {
    return static_cast<std::size_t>(m_) * static_cast<std::size_t>(n_);
  }

  void Allocate(int m, int n) {
    assert(m >= 0 && n >= 0);
    m_ = m;
    n_ = n;
    block_ = nr_memory::Allocate<T>(Count());
    rows_ = nr_memory::Allocate<T*>(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) rows_[i] = block_ + static_cast<std::size_t>(i) * n;
  }

  void Release() {
    nr_memory::Release(block_, Count());
    nr_memory::Release(rows_, static_cast<std::size_t>(m_));
    block_ = nullptr;
    rows_ = nullptr;
  }

  void CopyElements(const NRMat& rhs) {
    for (std::size_t k = 0; k < Count(); ++k) block_[k] = rhs.block_[k];
  }

  int m_ = 0;
  int n_ = 0;
  T* block_ = nullptr;
  T** rows_ = nullptr;
};

#endif  // NMS_KIT_NRTYPES_H_
