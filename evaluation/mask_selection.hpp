// The parts of the mask-grid selection (select_on_mask_grid, phases.hpp):
// read the mask file, derive the mask grid, search every station, keep the
// stations within 20 km. They are declared here so that they can run on
// tables filled in memory, each on the tables it works on alone; the
// routine kept for the program's interface takes the shared tables, as the
// phase does. The pole latitude and the selection radius: station_rules.hpp.
#pragma once

#include "grid_search.hpp"
#include "tables.hpp"
#include "text_file.hpp"

namespace obsmatch {

// The candidate fields of the mask grid.
search_grid mask_search_grid(const mask_grid& mk);
// Longitude range, pole rule and mask, then radians (LON, LAT, GLM as read).
void derive_mask_grid(mask_grid& mk);
// For every station: slot 1 = 5000 km, then the nearest candidate of `mk`
// by the chosen path of the full scan.
void search_mask_grid(station_table& st, const mask_grid& mk, search_path path);
// Keeps the stations closer than 20 km, in order, writing each index;
// the new count; a_obs / 1000 in every slot; "nb_aws apres selec" on
// standard output and, when there is one, in the run log.
void keep_selected_stations(station_table& st, text_file* run_log);

// Kept for the program's interface; the run does not call it.
// Neighbour slot n of station s on the mask grid: n = 1 the full scan,
// n >= 2 the window around neighbour n-1; n <= 0 nothing. No start
// distance is set and nothing is checked.
void nearste_pixel_10km(obsmatch_tables& t, int n, int s);

}  // namespace obsmatch
