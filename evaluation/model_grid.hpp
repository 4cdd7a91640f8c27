// The parts of the model-grid step (model_grid_step, phases.hpp): read the
// model constants, derive the model grid, give every station its four
// nearest model pixels. They are declared here so that they can run on
// tables filled in memory, each on the tables it works on alone; the
// routine kept for the program's interface takes the shared tables, as the
// phase does.
#pragma once

#include "grid_search.hpp"
#include "tables.hpp"

namespace obsmatch {

// "ICE" at or above this is no ice value and becomes 0.
inline constexpr float ice_reset_threshold = 101.0f;
// "ICE" at or above this makes the pixel part of the model's ice mask.
inline constexpr float ice_mask_threshold = 30.0f;
// "SH" is stored in tenths of the unit of m_sh.
inline constexpr float sh_divisor = 10.0f;

// The candidate fields of the model grid.
search_grid model_search_grid(const model_grid& mg);
// SH / 10, longitude range, ICE reset and mask, radians; xx and yy of `mf`
// from its mx_tmp and my_tmp.
void derive_model_grid(model_grid& mg, main_fields& mf);
// a_mod and the neighbour table cleared, then four neighbours per station
// on `mg` by the chosen path of the full scan, each checked against the
// grid's extents; a failed neighbour is reported and ends the run.
void search_model_grid(station_table& st, const model_grid& mg, search_path path);

// Kept for the program's interface; the run does not call it.
// Neighbour n of station s on the model grid (n = 1 full scan, n >= 2
// window), from the distance d_pix(n, s) holds; n <= 0 nothing.
void nearste_pixel(obsmatch_tables& t, int n, int s);

}  // namespace obsmatch
