// The first selection of the stations: a station stays when a candidate
// pixel of the mask grid lies within 20 km of it.

#include "mask_selection.hpp"

#include "angles.hpp"
#include "freeform_record.hpp"
#include "input_shape.hpp"
#include "libKZ_fast.hpp"
#include "phases.hpp"
#include "station_rules.hpp"
#include "station_search.hpp"

namespace obsmatch {

namespace {

// The observed values of "data.csv" are in thousandths of the unit used
// from here on.
constexpr float obs_divisor = 1000.0f;

// From the current gridded input, which the run sets to the mask file.
void read_mask_grid(obsmatch_tables& t) {
  const int ni = t.extents.mask_ni, nj = t.extents.mask_nj;
  for (const char* var : {"LON", "LAT", "GLM"}) require_input_shape(t.mf.fnamnc, var, grid_shape(ni, nj));
  fieldio::cf_read2d(t.mf.fnamnc, "LON", 1, ni, nj, 1, t.mk.m_lon_10km.span());
  fieldio::cf_read2d(t.mf.fnamnc, "LAT", 1, ni, nj, 1, t.mk.m_lat_10km.span());
  fieldio::cf_read2d(t.mf.fnamnc, "GLM", 1, ni, nj, 1, t.mk.m_glm_10km.span());
  fieldio::cf_read2d(t.mf.fnamnc, "GLM", 1, ni, nj, 1, t.mk.m_glm2_10km.span());
}

// Record `from` of the station table to position `to` (to <= from): the
// fields that move with their station (tables.hpp).
void move_station(station_table& st, int from, int to) {
  if (from == to) return;
  for_each_station_field([&](auto field, on_compaction what) {
    if (what == on_compaction::moves) (st.*field).copy_station(from, to);
  });
}

}  // namespace

search_grid mask_search_grid(const mask_grid& mk) {
  return {mk.m_lon_10km, mk.m_lat_10km, mk.m_glm_10km, mk.m_msk_10km};
}

void derive_mask_grid(mask_grid& mk) {
  for (int j = 1; j <= mk.m_lon_10km.nj(); ++j) {
    for (int i = 1; i <= mk.m_lon_10km.ni(); ++i) {
      mk.m_lon_10km(i, j) = longitude_in_range(mk.m_lon_10km(i, j));
      // Near the pole the mask file has no reliable GLM: those pixels are
      // always candidates, and both copies of GLM become 1 there. A NaN
      // latitude is judged by its GLM.
      mk.m_msk_10km(i, j) = mask_candidate(mk.m_lat_10km(i, j), mk.m_glm2_10km(i, j)) ? 1.0f : 0.0f;
      if (pole_pixel(mk.m_lat_10km(i, j))) {
        mk.m_glm_10km(i, j) = 1.0f;
        mk.m_glm2_10km(i, j) = 1.0f;
      }
    }
  }
  for (float& v : mk.m_lon_10km.span()) v = to_radians(v);
  for (float& v : mk.m_lat_10km.span()) v = to_radians(v);
}

void search_mask_grid(station_table& st, const mask_grid& mk, search_path path) {
  const nearest_search full(mask_search_grid(mk), path);
  for (int s = 1; s <= st.nb_aws; ++s) {
    st.d_pix(1, s) = start_distance_km;
    find_neighbour(full, st, 1, s);
  }
}

void keep_selected_stations(station_table& st, text_file* run_log) {
  int kept = 0;
  for (int k = 1; k <= st.nb_aws; ++k) {
    // Strictly closer: a station at exactly 20 km, without a pixel (5000)
    // or with a NaN distance is dropped.
    if (st.d_pix(1, k) < selection_radius_km) move_station(st, k, ++kept);
    write_record(freeform_record() << k);
  }
  st.nb_aws = kept;
  for (float& v : st.a_obs.all()) v /= obs_divisor;
  freeform_record count;
  count << "nb_aws apres selec" << st.nb_aws;
  write_record(count);
  if (run_log) write_record(*run_log, count);
}

void nearste_pixel_10km(obsmatch_tables& t, int n, int s) {
  find_neighbour(nearest_search(mask_search_grid(t.mk), search_path::plain), t.st, n, s);
}

void select_on_mask_grid(obsmatch_tables& t) {
  read_mask_grid(t);
  derive_mask_grid(t.mk);
  search_mask_grid(t.st, t.mk, search_path::fast);
  keep_selected_stations(t.st, t.files.run_log.get());
}

}  // namespace obsmatch
