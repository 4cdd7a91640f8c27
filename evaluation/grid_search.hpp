// Nearest-pixel searches on the program's grids (mask grid, statistics
// grid, model grid).
//
// A grid is searched in one order: first index in the outer loop, second
// index in the inner loop. A pixel is a candidate when its gate field is at
// least 1 and its mask field equals 1 (a NaN fails both tests). Distances
// come from `distance` (distance.hpp) with the pixel as point 1 and the
// station as point 2. A pixel is accepted when its distance is at least 0
// and strictly below the best so far, so of pixels at the same distance the
// first one met stays; a search that accepts nothing leaves its slot as it
// was. What differs between the grids (fields, extents) is data.
//
// Two ways to run the full scan give the same slot in every case:
//  - `scan_nearest`, the plain scan over every pixel, the reference;
//  - `nearest_index`, built once per grid, which visits only the pixels
//    that could still be the nearest (see nearest_index below).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "field_2d.hpp"

namespace obsmatch {

// Every search starts from this distance (km): a pixel farther away is
// never taken.
inline constexpr float start_distance_km = 5000.0f;
// Half-width of the window around neighbour n-1 in which neighbour n is
// sought: 11 x 11 pixels, clipped at the grid's edges.
inline constexpr int window_half_width = 5;

// The four fields of a grid that a search reads. Coordinates in radians.
struct search_grid {
  const field_2d& lon;
  const field_2d& lat;
  const field_2d& gate;  // candidate needs gate >= 1
  const field_2d& mask;  // and mask == 1

  int ni() const { return lon.ni(); }
  int nj() const { return lon.nj(); }
  bool is_candidate(int i, int j) const { return gate(i, j) >= 1.0f && mask(i, j) == 1.0f; }
};

// A station's position, radians.
struct station_position {
  float lon;
  float lat;
};

// The slot a search updates: the best distance so far (holding the start
// distance at the call) and the pixel's indices.
struct search_slot {
  float& d;
  int& i;
  int& j;
};

// The plain full scan: every pixel of the grid in search order.
void scan_nearest(const search_grid& g, station_position p, search_slot best);

// The window search for neighbour n around neighbour n-1 at (i0, j0) with
// distance d_prev: a pixel is accepted when d >= d_prev, d < best.d and it
// is not (i0, j0) itself. An earlier neighbour at d_prev can come back.
void scan_window(const search_grid& g, station_position p, int i0, int j0, float d_prev, search_slot best);

// The full scan, fast: candidates are gathered once, in search order, with
// cos(lat) of each; they are grouped in tiles of tile_size x tile_size
// pixels, each bounded by a cap on the unit sphere. For a station, the
// tile nearest to it gives an upper bound U on the final distance (an exact
// distance of one of its pixels); then the candidates are scanned in
// search order with the exact acceptance test, skipping every tile whose
// cap proves (in double precision, with a safety margin far above the
// rounding of the single-precision distance) that all its pixels lie
// farther than U. A skipped pixel can be neither the nearest nor, at equal
// distance, the first of the nearest, so the slot ends as with the plain
// scan. Stations and pixels outside the range where that margin is proven
// (NaN, |lat| beyond pi/2, |lon| above 8 rad) are never skipped.
//
// The index copies what it needs from the grid: the grid may change
// afterwards without affecting it.
class nearest_index {
public:
  static constexpr int tile_size = 16;
  // Margins between a pixel's distance computed in double precision and
  // the single-precision `distance`: d >= D * (1 - rel) - abs. The float
  // formula's error is below 1.0E-6 relative, plus below 7 m from rounding a
  // longitude difference of up to 16 rad; the margins hold ten times that.
  static constexpr double rel_margin = 1.0e-5;
  static constexpr double abs_margin_km = 0.05;
  // The range of coordinates (radians) for which those margins are proven.
  static constexpr float max_abs_lon = 8.0f;
  static constexpr float max_abs_lat = 1.5707963f;  // the float just below pi/2

  explicit nearest_index(const search_grid& g);

  // Same effect as scan_nearest(g, p, best) on the grid it was built from.
  void find(station_position p, search_slot best) const;

  std::size_t candidates() const { return cands_.size(); }

private:
  struct candidate {
    float lon;
    float lat;
    float cos_lat;
    int i;
    int j;
  };
  struct tile {
    double cx = 0, cy = 0, cz = 0;  // centre of the cap, unit vector
    double radius = 0;              // chord from the centre to the farthest pixel
    bool has_candidates = false;
    bool provable = true;           // every pixel within the margin's range
  };

  void scan_all(const candidate* first, const candidate* last, station_position p, float c2, search_slot best) const;
  std::size_t segment(int i, int tj) const { return static_cast<std::size_t>(i - 1) * ntj_ + static_cast<std::size_t>(tj); }

  int ni_ = 0, nj_ = 0;
  int nti_ = 0, ntj_ = 0;
  std::vector<candidate> cands_;              // search order
  std::vector<std::uint32_t> segment_begin_;  // candidates of row i in tile column tj
  std::vector<tile> tiles_;                   // ti * ntj + tj
};

// Which full scan a phase runs. The phases run `fast`; `plain` is the
// reference it is checked and timed against.
enum class search_path { plain, fast };

// The full scan of one grid by the chosen path, prepared once for many
// stations.
class nearest_search {
public:
  nearest_search(const search_grid& g, search_path path);
  void find(station_position p, search_slot best) const;
  const search_grid& grid() const { return grid_; }

private:
  search_grid grid_;
  std::optional<nearest_index> index_;
};

}  // namespace obsmatch
