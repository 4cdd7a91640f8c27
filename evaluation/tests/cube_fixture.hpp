// Tables for the tests of the daily cube and of extrapol2: a 3 x 2 model
// grid, a few station slots, the other grids as small as they go.
#pragma once

#include "small_tables.hpp"

namespace obsmatch {

inline constexpr int tiny_ni = 3;
inline constexpr int tiny_nj = 2;

inline constexpr small_extents cube_extents{.stations = 6, .model_ni = tiny_ni, .model_nj = tiny_nj};

}  // namespace obsmatch
