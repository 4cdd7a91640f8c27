// The parts of the statistics-grid step (stat_grid_def, phases.hpp): read
// the mask file again, derive the statistics grid, give every station its
// nearest pixel. They are declared here so that they can run on tables
// filled in memory, each on the tables it works on alone; the routine kept
// for the program's interface takes the shared tables, as the phase does.
#pragma once

#include "grid_search.hpp"
#include "tables.hpp"

namespace obsmatch {

// The candidate fields of the statistics grid.
search_grid stat_search_grid(const stat_grid& sg);
// s_msk from s_glm, then radians (longitudes as the file gives them).
void derive_stat_grid(stat_grid& sg);
// For every station: d_stat = 5000 km, the nearest candidate of `sg` by the
// chosen path of the full scan, the check against the grid's extents. A
// station without a pixel is reported and ends the run.
void search_stat_grid(station_table& st, const stat_grid& sg, search_path path);

// Kept for the program's interface; the run does not call it.
// n = 1: the nearest candidate for station s from the distance d_stat(s)
// holds; any other n: nothing.
void nearste_pixel_s(obsmatch_tables& t, int n, int s);

}  // namespace obsmatch
