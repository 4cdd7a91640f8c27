// The model grid: the model's constant fields, its ice mask, and each
// station's four nearest model pixels, which later carry the model's daily
// values to the station.

#include "model_grid.hpp"

#include <algorithm>

#include "angles.hpp"
#include "extrapol.hpp"
#include "freeform_record.hpp"
#include "input_shape.hpp"
#include "libKZ_fast.hpp"
#include "phases.hpp"
#include "run_stop.hpp"
#include "station_search.hpp"

namespace obsmatch {

namespace {

// Reads from fnammsk, not the current gridded input. Every variable's shape is checked before the
// first read, so a model file on another grid ends the run before any field is filled.
void read_model_grid(obsmatch_tables& t) {
  const padded_text& file = t.mf.fnammsk;
  const int ni = t.extents.model_ni, nj = t.extents.model_nj;
  for (const char* var : {"LON", "LAT", "SOL", "SH", "ICE"}) require_input_shape(file, var, grid_shape(ni, nj));
  require_input_shape(file, "XX", vector_shape(ni));
  require_input_shape(file, "YY", vector_shape(nj));
  fieldio::cf_read2d(file, "LON", 1, ni, nj, 1, t.mg.m_lon.span());
  fieldio::cf_read2d(file, "LAT", 1, ni, nj, 1, t.mg.m_lat.span());
  fieldio::cf_read2d(file, "SOL", 1, ni, nj, 1, t.mg.m_sol.span());
  fieldio::cf_read2d(file, "SH", 1, ni, nj, 1, t.mg.m_sh.span());
  fieldio::cf_read2d(file, "ICE", 1, ni, nj, 1, t.mg.m_ice.span());
  // XX and YY are read as vectors of ni and nj values into temporaries; derive_model_grid then
  // spreads them over the xx and yy grids.
  fieldio::cf_read2d(file, "XX", 1, ni, 1, 1, t.mf.mx_tmp);
  fieldio::cf_read2d(file, "YY", 1, nj, 1, 1, t.mf.my_tmp);
}

}  // namespace

search_grid model_search_grid(const model_grid& mg) { return {mg.m_lon, mg.m_lat, mg.m_sol, mg.m_msk}; }

void derive_model_grid(model_grid& mg, main_fields& mf) {
  for (float& v : mg.m_sh.span()) v /= sh_divisor;
  for (int y = 1; y <= mg.m_lon.nj(); ++y) {
    for (int x = 1; x <= mg.m_lon.ni(); ++x) {
      mg.m_lon(x, y) = longitude_in_range(mg.m_lon(x, y));
      // The reset comes before the mask test, so such a value never marks ice: ICE 120 becomes 0
      // and gives mask 0, while ICE 45 stays 45 and gives mask 1.
      if (mg.m_ice(x, y) >= ice_reset_threshold) mg.m_ice(x, y) = 0.0f;
      // A NaN stays in m_ice and gives no ice.
      mg.m_msk(x, y) = mg.m_ice(x, y) >= ice_mask_threshold ? 1.0f : 0.0f;
      // The vectors count from 0 and the grid from 1: every pixel of column x takes XX value x,
      // and every pixel of row y takes YY value y.
      mf.xx(x, y) = mf.mx_tmp[static_cast<std::size_t>(x - 1)];
      mf.yy(x, y) = mf.my_tmp[static_cast<std::size_t>(y - 1)];
    }
  }
  // Radians only after the loop, so the longitude range and the mask work on the values as read.
  for (float& v : mg.m_lon.span()) v = to_radians(v);
  for (float& v : mg.m_lat.span()) v = to_radians(v);
}

void search_model_grid(station_table& st, const model_grid& mg, search_path path) {
  // The whole neighbour table is cleared, slots of every station included, not just those up to
  // nb_aws.
  std::fill(st.a_mod.all().begin(), st.a_mod.all().end(), 0.0f);
  st.i_pix.fill(0);
  st.j_pix.fill(0);
  st.d_pix.fill(0.0f);
  const nearest_search full(model_search_grid(mg), path);
  for (int s = 1; s <= st.nb_aws; ++s) {
    for (int n = 1; n <= neighbours; ++n) {
      // Each slot starts at the start distance before its search. Slots go in order because a slot
      // after the first searches around the one before it.
      st.d_pix(n, s) = start_distance_km;
      find_neighbour(full, st, n, s);
      if (!inside_grid(full.grid(), st.i_pix(n, s), st.j_pix(n, s))) {
        write_record(freeform_record() << st.a_name(s) << st.d_pix(n, s) << st.i_pix(n, s) << st.j_pix(n, s));
        stop_run();
      }
    }
  }
}

void nearste_pixel(obsmatch_tables& t, int n, int s) {
  find_neighbour(nearest_search(model_search_grid(t.mg), search_path::plain), t.st, n, s);
}

void model_grid_step(obsmatch_tables& t) {
  write_record(freeform_record() << t.mf.fnammsk.trimmed());
  read_model_grid(t);
  derive_model_grid(t.mg, t.mf);
  search_model_grid(t.st, t.mg, search_path::fast);
  // Runs after the search, so the neighbour table in st is complete when xx and yy are carried to
  // the stations.
  extrapol(t.st, t.mf.xx, t.mf.a_xx);
  extrapol(t.st, t.mf.yy, t.mf.a_yy);
}

}  // namespace obsmatch
