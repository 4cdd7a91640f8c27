/*
 * Finds neighbour n of station s: slot 1 by the full nearest search, later slots by a window scan
 * from neighbour n-1's pixel and distance.
 */
#include "station_search.hpp"

namespace obsmatch {

void find_neighbour(const nearest_search& full, station_table& st, int n, int s) {
  if (n <= 0) return;
  if (n == 1) {
    full.find(position_of(st, s), neighbour_slot(st, 1, s));
    return;
  }
  scan_window(full.grid(), position_of(st, s), st.i_pix(n - 1, s), st.j_pix(n - 1, s), st.d_pix(n - 1, s),
              neighbour_slot(st, n, s));
}

}  // namespace obsmatch
