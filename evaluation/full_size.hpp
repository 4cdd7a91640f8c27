// The extents of the real inputs: the station capacity and the sizes of the
// model grid, the mask and statistics grids and Bedmap2. The run's tables
// take them by default (tables.hpp; tests choose small ones); the input
// generator writes its files at them and the benchmarks measure at them.
// Header-only.
#pragma once

namespace obsmatch::full_size {

inline constexpr int stations = 7136;  // station records the table holds
inline constexpr int model_ni = 498;   // model grid (11 km), first index x
inline constexpr int model_nj = 386;
inline constexpr int mask_ni = 386;    // mask and statistics grids, the mask file's
inline constexpr int mask_nj = 498;
inline constexpr int bedmap_n = 6667;  // Bedmap2 grids, n x n pixels of 1 km

// The middle of n pixels numbered from 1, as an index: (n + 1) / 2. A grid
// of odd n centred on the pole has a pixel there (Bedmap2's 3334, so that
// its coordinates run from -3333 to 3333 km); one of even n has the
// boundary between two pixels there (the model grid's 249.5 and 193.5).
constexpr double middle_index(int n) { return 0.5 * (n + 1); }

}  // namespace obsmatch::full_size
