// Bedmap2 completion of a station: the Bedmap2 search (its rule:
// bedmap_window_search.hpp) on the Bedmap2 tables, the ice class from the
// mask at the pixel found, and the two routines of the program's interface
// built on the search.
#pragma once

#include <optional>

#include "bedmap_projection.hpp"
#include "bedmap_window_search.hpp"
#include "station_rules.hpp"
#include "tables.hpp"

namespace obsmatch {

// The Bedmap2 search (bedmap_window_search) around a projected position
// (km) on b_x, b_y and b_mask. Returns no pixel when the centre pixel lies
// off the grid or the position is not a number.
std::optional<bedmap_pixel> bedmap2_search(const bedmap_grids& bm, float x_km, float y_km);

// Ice class of a station from the ice mask at its pixel: 0 counts as -1,
// then the value is truncated toward zero. A value that is not a number or
// lies beyond the integers gives 0, the class of a station without a
// Bedmap2 pixel, so that it never reads as 1 (the shelf class).
int ice_class(float mask);

// Kept for the program's interface; the run does not call it.
// b_sh at the pixel the search finds for (X_KM, Y_KM); -9999 (missing) when
// the position lies off the grid.
void research_sh(const bedmap_grids& bm, float X_KM, float Y_KM, float& SH_OUT);
// Kept for the program's interface; the run does not call it.
// b_mask at the pixel the search finds, 0 replaced by -1, kept as a real;
// 0 when the position lies off the grid.
void research_shelf(const bedmap_grids& bm, float X_KM, float Y_KM, float& CLASS_OUT);

}  // namespace obsmatch
