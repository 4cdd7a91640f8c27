// The daily model cube m_smb_y: model SMB per day of the year and year,
// single precision, ni x nj x 366 x 29, first index fastest:
//   (x, y, day of the year 1..366, year index 1..29 = year - 1986).
//
// The cube is allocated once and never cleared: every element is written by
// the monthly loop before anything reads it, so the memory is mapped
// without being filled. At full size (498 x 386) it takes 8,161,231,968
// bytes; the mapping is rounded up to whole 2 MB pages, aligned to 2 MB and
// advised for transparent huge pages, which makes its first touch and the
// plane-apart reads of the period sums far cheaper in page faults and TLB
// misses.
#pragma once

#include <cassert>
#include <cstddef>
#include <span>

#include "tables.hpp"

namespace obsmatch {

class daily_cube {
public:
  // Whether the mapping is advised for transparent huge pages. Only a
  // measurement has reason to ask for plain pages.
  enum class page_advice { huge_pages, plain_pages };

  // Maps ni x nj x 366 x 29 values. When the memory cannot be had, the run
  // ends with a message naming the cube and its size and the system's error
  // number as exit status (stop_platform_error).
  daily_cube(int ni, int nj, page_advice advice = page_advice::huge_pages);
  ~daily_cube();
  daily_cube(const daily_cube&) = delete;
  daily_cube& operator=(const daily_cube&) = delete;

  int ni() const { return ni_; }
  int nj() const { return nj_; }
  // Values in one day plane (ni x nj).
  std::size_t plane_size() const { return plane_size_; }
  // Bytes of the cube's values (without the rounding of the mapping).
  std::size_t bytes() const { return count_ * sizeof(float); }
  // Bytes the cube takes for ni x nj, or 0 when that overflows.
  static std::size_t bytes_for(int ni, int nj);

  // Element (x, y, day, year_index), all 1-based.
  float& operator()(int x, int y, int day, int year_index) { return values_[offset(x, y, day, year_index)]; }
  float operator()(int x, int y, int day, int year_index) const { return values_[offset(x, y, day, year_index)]; }

  // Day plane (day, year_index) as ni x nj values, x fastest.
  std::span<float> plane(int day, int year_index) { return {values_ + plane_start(day, year_index), plane_size_}; }
  std::span<const float> plane(int day, int year_index) const {
    return {values_ + plane_start(day, year_index), plane_size_};
  }

  // Days first_day..last_day of year_index, which lie one after the other
  // in memory: (last_day - first_day + 1) x ni x nj values, x fastest.
  std::span<float> planes(int first_day, int last_day, int year_index) {
    assert(first_day <= last_day);
    return {values_ + plane_start(first_day, year_index),
            plane_size_ * static_cast<std::size_t>(last_day - first_day + 1)};
  }

  // Offset of pixel (x, y) within a day plane.
  std::size_t pixel_offset(int x, int y) const {
    assert(x >= 1 && x <= ni_ && y >= 1 && y <= nj_);
    return static_cast<std::size_t>(x - 1) + static_cast<std::size_t>(ni_) * static_cast<std::size_t>(y - 1);
  }

  // Year index of a calendar year (1 for 1987).
  static int year_index(int year) { return year - first_cube_year + 1; }

private:
  std::size_t plane_start(int day, int year_index) const {
    assert(day >= 1 && day <= day_planes && year_index >= 1 && year_index <= cube_years);
    return plane_size_ * (static_cast<std::size_t>(day - 1) +
                          static_cast<std::size_t>(day_planes) * static_cast<std::size_t>(year_index - 1));
  }
  std::size_t offset(int x, int y, int day, int year_index) const {
    return plane_start(day, year_index) + pixel_offset(x, y);
  }

  int ni_;
  int nj_;
  std::size_t plane_size_;
  std::size_t count_;
  std::size_t mapped_bytes_ = 0;
  float* values_ = nullptr;
};

}  // namespace obsmatch
