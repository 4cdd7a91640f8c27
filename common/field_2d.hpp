// Single-precision fields in Fortran layout: indices from 1, first index
// fastest. This is the one place where an index pair becomes an offset.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <span>
#include <utility>
#include <vector>

// Storage of the fields: zero-filled by calloc, whose large blocks are fresh
// zero pages from the system, and elements left as they are on creation.
// A field of zeros then costs no pass over its memory until it is used,
// which matters for tables as large as the run's (the two Bedmap2 grids
// above all).
template <class T>
struct zero_page_allocator {
  using value_type = T;
  zero_page_allocator() = default;
  template <class U>
  zero_page_allocator(const zero_page_allocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  // Default-initialise: the memory already holds zeros.
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const zero_page_allocator&, const zero_page_allocator&) { return true; }
};

using field_values = std::vector<float, zero_page_allocator<float>>;

class field_2d {
public:
  field_2d() = default;
  field_2d(int ni, int nj, float init = 0.0f)
      : ni_(ni), nj_(nj), values_(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj)) {
    if (init != 0.0f) fill(init);
  }

  int ni() const { return ni_; }
  int nj() const { return nj_; }
  std::size_t size() const { return values_.size(); }

  // Element (i, j), 1 <= i <= ni, 1 <= j <= nj.
  float& operator()(int i, int j) { return values_[offset(i, j)]; }
  float operator()(int i, int j) const { return values_[offset(i, j)]; }

  float* data() { return values_.data(); }
  const float* data() const { return values_.data(); }
  std::span<float> span() { return values_; }
  std::span<const float> span() const { return values_; }

  void fill(float v) { std::fill(values_.begin(), values_.end(), v); }

  std::size_t offset(int i, int j) const {
    assert(i >= 1 && i <= ni_ && j >= 1 && j <= nj_);
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ni_);
  }

private:
  int ni_ = 0;
  int nj_ = 0;
  field_values values_;
};

// A stack of nk fields of ni x nj values: element (i, j, k), plane k a field.
class field_3d {
public:
  field_3d() = default;
  field_3d(int ni, int nj, int nk, float init = 0.0f)
      : ni_(ni), nj_(nj), nk_(nk),
        values_(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj) * static_cast<std::size_t>(nk)) {
    if (init != 0.0f) std::fill(values_.begin(), values_.end(), init);
  }

  int ni() const { return ni_; }
  int nj() const { return nj_; }
  int nk() const { return nk_; }
  std::size_t size() const { return values_.size(); }
  std::size_t plane_size() const { return static_cast<std::size_t>(ni_) * static_cast<std::size_t>(nj_); }

  float& operator()(int i, int j, int k) { return values_[offset(i, j, k)]; }
  float operator()(int i, int j, int k) const { return values_[offset(i, j, k)]; }

  // Plane k (1-based) as a contiguous run of ni x nj values.
  std::span<float> plane(int k) { return std::span<float>(values_).subspan(plane_size() * static_cast<std::size_t>(k - 1), plane_size()); }
  std::span<const float> plane(int k) const {
    return std::span<const float>(values_).subspan(plane_size() * static_cast<std::size_t>(k - 1), plane_size());
  }

  float* data() { return values_.data(); }
  const float* data() const { return values_.data(); }
  std::span<float> span() { return values_; }
  std::span<const float> span() const { return values_; }

  std::size_t offset(int i, int j, int k) const { return offset_3d(i, j, k, ni_, nj_, nk_); }

  // Offset of element (i, j, k) in ni x nj x nk values, first index fastest.
  static std::size_t offset_3d(int i, int j, int k, int ni, int nj, int nk) {
    assert(i >= 1 && i <= ni && j >= 1 && j <= nj && k >= 1 && k <= nk);
    (void)nk;
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(ni) * (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(nj) * static_cast<std::size_t>(k - 1));
  }

private:
  int ni_ = 0;
  int nj_ = 0;
  int nk_ = 0;
  field_values values_;
};

// A read-only view of ni x nj x nk values that a caller holds (a span),
// indexed as field_3d: element (i, j, k), first index fastest.
class field_3d_view {
public:
  field_3d_view(std::span<const float> values, int ni, int nj, int nk)
      : ni_(ni), nj_(nj), nk_(nk), values_(values) {}

  int ni() const { return ni_; }
  int nj() const { return nj_; }
  int nk() const { return nk_; }
  float operator()(int i, int j, int k) const { return values_[field_3d::offset_3d(i, j, k, ni_, nj_, nk_)]; }
  const float* data() const { return values_.data(); }

private:
  int ni_;
  int nj_;
  int nk_;
  std::span<const float> values_;
};
