// A station's searches on the program's grids (mask grid, statistics grid,
// model grid): its position and its slots in the station table, the search
// for its n-th neighbour, and the check after a search. The scans that they
// run: grid_search.hpp.
#pragma once

#include "grid_search.hpp"
#include "tables.hpp"

namespace obsmatch {

// Station s's position, and its neighbour slot n, in the station table.
inline station_position position_of(const station_table& st, int s) { return {st.a_lon(s), st.a_lat(s)}; }
inline search_slot neighbour_slot(station_table& st, int n, int s) {
  return {st.d_pix(n, s), st.i_pix(n, s), st.j_pix(n, s)};
}
// The check after a search: (i, j) lies on the grid searched, which the
// indices 0 of a slot that took no pixel do not.
inline bool inside_grid(const search_grid& g, int i, int j) { return i >= 1 && i <= g.ni() && j >= 1 && j <= g.nj(); }

// Neighbour n of station s into slot n, from the distance the slot holds:
// n = 1 the full scan, n >= 2 the window around neighbour n-1 (its pixel
// excluded, distances from its own on), n <= 0 nothing.
void find_neighbour(const nearest_search& full, station_table& st, int n, int s);

}  // namespace obsmatch
