// Bedmap2 completion of a station: the search of the Bedmap2 pixel that
// gives its elevation and its ice class, around its projected position
// (bedmap_projection.hpp). Single precision, in the order written below.
#pragma once

#include <optional>

#include "bedmap_projection.hpp"
#include "station_rules.hpp"
#include "tables.hpp"

namespace obsmatch {

// A pixel of the Bedmap2 grids: c along the first index (b_x), r along the
// second (b_y).
struct bedmap_pixel {
  int c = 0;
  int r = 0;
};

// The Bedmap2 search around a projected position (km). The centre pixel is
// (x + n/2, y + n/2) truncated toward zero (n/2 = 3333.5 for the 6667 points
// of Bedmap2); the window is 11 x 11 pixels around it, clipped to the grid,
// c the outer loop and r the inner one, both ascending. Starting from the
// centre pixel and 5.0 km, a pixel strictly closer than the best distance so
// far becomes the best pixel, but only while the ice mask of the best pixel
// so far is at least 0 (a mask that is not a number fails): a centre pixel
// with a negative mask is the result whatever lies around it.
// Returns no pixel when the centre pixel lies off the grid or the position
// is not a number.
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
