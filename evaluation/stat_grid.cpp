// The statistics grid: the mask file's grid on which stations are
// aggregated per pixel, and each station's nearest pixel on it.

#include "stat_grid.hpp"

#include "angles.hpp"
#include "freeform_record.hpp"
#include "input_shape.hpp"
#include "libKZ_fast.hpp"
#include "phases.hpp"
#include "run_stop.hpp"
#include "station_search.hpp"

namespace obsmatch {

namespace {

void read_stat_grid(obsmatch_tables& t) {
  const int ni = t.extents.mask_ni, nj = t.extents.mask_nj;
  // All three shapes are checked before any field is read.
  for (const char* var : {"LON", "LAT", "GLM"}) require_input_shape(t.sg.fnamstat, var, grid_shape(ni, nj));
  fieldio::cf_read2d(t.sg.fnamstat, "LON", 1, ni, nj, 1, t.sg.s_lon.span());
  fieldio::cf_read2d(t.sg.fnamstat, "LAT", 1, ni, nj, 1, t.sg.s_lat.span());
  fieldio::cf_read2d(t.sg.fnamstat, "GLM", 1, ni, nj, 1, t.sg.s_glm.span());
}

// The slot is made from the station's own d_stat, i_stat and j_stat, and the search results are
// then read back from those fields.
search_slot stat_slot(station_table& st, int s) { return {st.d_stat(s), st.i_stat(s), st.j_stat(s)}; }

}  // namespace

search_grid stat_search_grid(const stat_grid& sg) { return {sg.s_lon, sg.s_lat, sg.s_glm, sg.s_msk}; }

void derive_stat_grid(stat_grid& sg) {
  const auto glm = sg.s_glm.span();
  const auto msk = sg.s_msk.span();
  // A pixel is a candidate when its GLM is at least 1: for example, 0.5 gives 0 and 2 gives 1.
  for (std::size_t k = 0; k < glm.size(); ++k) msk[k] = glm[k] >= 1.0f ? 1.0f : 0.0f;
  // The longitudes keep the file's range: they are written out again.
  for (float& v : sg.s_lon.span()) v = to_radians(v);
  for (float& v : sg.s_lat.span()) v = to_radians(v);
}

void search_stat_grid(station_table& st, const stat_grid& sg, search_path path) {
  const nearest_search full(stat_search_grid(sg), path);
  for (int s = 1; s <= st.nb_aws; ++s) {
    // Reset for each station, because the search only accepts candidates closer than the distance
    // already held.
    st.d_stat(s) = start_distance_km;
    full.find(position_of(st, s), stat_slot(st, s));
    // Indices outside the grid mean that no pixel was found, and the run stops after naming the
    // station.
    if (!inside_grid(full.grid(), st.i_stat(s), st.j_stat(s))) {
      write_record(freeform_record() << "error stat grid");
      write_record(freeform_record() << st.a_name(s) << st.d_stat(s) << st.i_stat(s) << st.j_stat(s));
      stop_run();
    }
  }
}

void nearste_pixel_s(obsmatch_tables& t, int n, int s) {
  // Any n other than 1 leaves the station as it is.
  if (n != 1) return;
  scan_nearest(stat_search_grid(t.sg), position_of(t.st, s), stat_slot(t.st, s));
}

void stat_grid_def(obsmatch_tables& t) {
  write_record(freeform_record() << t.sg.fnamstat.trimmed());
  read_stat_grid(t);
  // Must run before the search, which needs the mask and the radians.
  derive_stat_grid(t.sg);
  search_stat_grid(t.st, t.sg, search_path::fast);
}

}  // namespace obsmatch
