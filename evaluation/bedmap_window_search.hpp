// The Bedmap2 search: the pixel of the Bedmap2 grids that gives a station
// its elevation and its ice class, found in the 11 x 11 window around its
// projected position (bedmap_projection.hpp). Single precision, in the
// order written below.
//
// Header-only, over the grid it reads: the program searches its Bedmap2
// tables (bedmap_search.hpp), the input generator the pixels of its
// synthetic ice sheet as it writes them, so that its counts are the
// program's.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <optional>

namespace obsmatch {

// Half width of the window in pixels (11 x 11 pixels of 1 km), and the
// acceptance radius (km) the search starts from.
inline constexpr int bedmap_window_half_width = 5;
inline constexpr float bedmap_search_radius_km = 5.0f;
// Shift (km) from a projected coordinate to the search's centre index on a
// grid of n points: n/2 (3333.5 for the 6667 points of Bedmap2), added
// before the truncation toward zero.
inline float bedmap_centre_shift(int n) { return static_cast<float>(n) * 0.5f; }

// A pixel of the Bedmap2 grids: c along the first index (b_x), r along the
// second (b_y).
struct bedmap_pixel {
  int c = 0;
  int r = 0;
};

// What the search reads of a grid: its extents (c in 1..ni(), r in
// 1..nj()), the coordinate (km) of each index along either axis, and the
// ice mask of a pixel; all values single precision, as the search computes.
template <class Grid>
concept bedmap_search_grid = requires(const Grid& g, int c, int r) {
  { g.ni() } -> std::same_as<int>;
  { g.nj() } -> std::same_as<int>;
  { g.x_km(c) } -> std::same_as<float>;
  { g.y_km(r) } -> std::same_as<float>;
  { g.mask(c, r) } -> std::same_as<float>;
};

// Centre index of a coordinate on n points: (v + n/2) truncated toward
// zero, when that lies in 1..n; none for a position off the grid or not a
// number.
inline std::optional<int> bedmap_centre_index(float v_km, int n) {
  const float shifted = v_km + bedmap_centre_shift(n);
  // Also false for a NaN; trunc(shifted) lies in 1..n exactly here.
  if (!(shifted >= 1.0f && shifted < static_cast<float>(n) + 1.0f)) return std::nullopt;
  return static_cast<int>(shifted);
}

// The search around a projected position (km). The window is 11 x 11
// pixels around the centre pixel, clipped to the grid, c the outer loop
// and r the inner one, both ascending. Starting from the centre pixel and
// 5.0 km, a pixel strictly closer than the best distance so far becomes the
// best pixel, but only while the ice mask of the best pixel so far is at
// least 0 (a mask that is not a number fails): a centre pixel with a
// negative mask is the result whatever lies around it, and so is the first
// best pixel with one. Returns no pixel when the centre pixel lies off the
// grid or the position is not a number.
template <bedmap_search_grid Grid>
std::optional<bedmap_pixel> bedmap_window_search(const Grid& grid, float x_km, float y_km) {
  const int ni = grid.ni();
  const int nj = grid.nj();
  const std::optional<int> c0 = bedmap_centre_index(x_km, ni);
  const std::optional<int> r0 = bedmap_centre_index(y_km, nj);
  if (!c0 || !r0) return std::nullopt;

  bedmap_pixel best{*c0, *r0};
  float best_mask = grid.mask(best.c, best.r);
  float best_d = bedmap_search_radius_km;
  for (int c = std::max(*c0 - bedmap_window_half_width, 1); c <= std::min(*c0 + bedmap_window_half_width, ni); ++c) {
    for (int r = std::max(*r0 - bedmap_window_half_width, 1); r <= std::min(*r0 + bedmap_window_half_width, nj); ++r) {
      // The best pixel's mask, not the candidate's, gates acceptance; a NaN
      // mask fails, so a best pixel without a valid mask is never replaced.
      if (!(best_mask >= 0.0f)) return best;
      const float dx = x_km - grid.x_km(c);
      const float dy = y_km - grid.y_km(r);
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < best_d) {
        best = {c, r};
        best_d = d;
        best_mask = grid.mask(c, r);
      }
    }
  }
  return best;
}

}  // namespace obsmatch
