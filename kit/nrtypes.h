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
//  - empty vectors and matrices with no rows or no columns are valid objects;
//  - storage that cannot be had ends the process through NR::nrerror with a
//    message naming the size or shape asked for (exit status 1).
// Their storage comes from the kit's AllocateBytes (kit/nrmemory.cc), which
// lays large blocks out for transparent huge pages.
#ifndef NMS_KIT_NRTYPES_H_
#define NMS_KIT_NRTYPES_H_

#include <cassert>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace nms::kit::storage {

// AllocateBytes: `bytes` (at least 1) uninitialised bytes aligned for any
// element type, or nullptr when they cannot be had. Defined with the kit
// (large blocks are laid out for huge pages there).
void* AllocateBytes(std::size_t bytes) noexcept;

// ReleaseBytes: gives back a block of AllocateBytes of `bytes` bytes
// (nullptr: nothing to do).
void ReleaseBytes(void* block, std::size_t bytes) noexcept;

// End the process through NR::nrerror when the elements of an n-element
// vector, or the elements or row table of an m x n matrix, cannot be
// allocated. The message names the size or shape.
[[noreturn]] void VectorFailed(int n);
[[noreturn]] void MatrixFailed(int m, int n);

// n uninitialised elements of T (nullptr for n == 0), or nullptr with
// `failed` set when they cannot be had (including an n whose byte count
// does not fit in std::size_t). Plain element types (double, int, pointers)
// take AllocateBytes; others are made with new[].
template <class T>
T* Allocate(std::size_t n, bool& failed) {
  failed = false;
  if (n == 0) return nullptr;
  T* p = nullptr;
  if (n <= static_cast<std::size_t>(-1) / sizeof(T)) {
    if constexpr (std::is_trivial_v<T>) {
      p = static_cast<T*>(AllocateBytes(n * sizeof(T)));
    } else {
      p = new (std::nothrow) T[n];
    }
  }
  failed = p == nullptr;
  return p;
}

// Gives back the n elements of Allocate (nullptr: nothing to do).
template <class T>
void Release(T* p, std::size_t n) noexcept {
  if constexpr (std::is_trivial_v<T>) {
    ReleaseBytes(p, n * sizeof(T));
  } else {
    delete[] p;
  }
}

}  // namespace nms::kit::storage

template <class T>
class NRVec {
 public:
  NRVec() = default;

  // n elements, uninitialised.
  explicit NRVec(int n) {
    assert(n >= 0);
    Allocate(n > 0 ? n : 0);
  }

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

  NRVec(NRVec&& rhs) noexcept : n_(std::exchange(rhs.n_, 0)), v_(std::exchange(rhs.v_, nullptr)) {}

  NRVec& operator=(const NRVec& rhs) {
    if (this == &rhs) return *this;
    if (n_ != rhs.n_) {
      nms::kit::storage::Release(v_, Count());
      v_ = nullptr;
      Allocate(rhs.n_);
    }
    for (int i = 0; i < n_; ++i) v_[i] = rhs.v_[i];
    return *this;
  }

  NRVec& operator=(NRVec&& rhs) noexcept {
    if (this != &rhs) {
      nms::kit::storage::Release(v_, Count());
      n_ = std::exchange(rhs.n_, 0);
      v_ = std::exchange(rhs.v_, nullptr);
    }
    return *this;
  }

  ~NRVec() { nms::kit::storage::Release(v_, Count()); }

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
  std::size_t Count() const { return static_cast<std::size_t>(n_); }

  void Allocate(int n) {
    bool failed;
    v_ = nms::kit::storage::Allocate<T>(static_cast<std::size_t>(n), failed);
    if (failed) nms::kit::storage::VectorFailed(n);
    n_ = n;
  }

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
  std::size_t Count() const { return static_cast<std::size_t>(m_) * static_cast<std::size_t>(n_); }

  // Leaves the object empty (0 x 0, no storage) before it can fail, so that
  // nothing is released twice; on success it is m x n.
  void Allocate(int m, int n) {
    assert(m >= 0 && n >= 0);
    const std::size_t rows = static_cast<std::size_t>(m);
    const std::size_t cols = static_cast<std::size_t>(n);
    bool failed = cols != 0 && rows > static_cast<std::size_t>(-1) / cols;
    if (!failed) block_ = nms::kit::storage::Allocate<T>(rows * cols, failed);
    if (!failed) rows_ = nms::kit::storage::Allocate<T*>(rows, failed);
    if (failed) nms::kit::storage::MatrixFailed(m, n);
    m_ = m;
    n_ = n;
    for (std::size_t i = 0; i < rows; ++i) rows_[i] = block_ + i * cols;
  }

  void Release() {
    nms::kit::storage::Release(block_, Count());
    nms::kit::storage::Release(rows_, static_cast<std::size_t>(m_));
    block_ = nullptr;
    rows_ = nullptr;
    m_ = 0;
    n_ = 0;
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
