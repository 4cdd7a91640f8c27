// Tables for the tests of the daily cube and of extrapol2: a 3 x 2 model
// grid, a few station slots, the other grids as small as they go.
#pragma once

#include "tables.hpp"

namespace obsmatch {

inline constexpr int tiny_ni = 3;
inline constexpr int tiny_nj = 2;

inline table_extents tiny_extents() {
  table_extents e;
  e.stations = 6;
  e.model_ni = tiny_ni;
  e.model_nj = tiny_nj;
  e.mask_ni = 1;
  e.mask_nj = 1;
  e.bedmap_n = 1;
  return e;
}

}  // namespace obsmatch
