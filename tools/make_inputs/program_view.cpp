#include "program_view.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "angles.hpp"
#include "bedmap_window_search.hpp"
#include "distance.hpp"
#include "grids.hpp"
#include "polar_stereo.hpp"

namespace make_inputs {

namespace {

// A position in radians as the program holds it: the longitude brought
// into -180..180 first.
float program_lon_rad(float lon_deg) { return obsmatch::to_radians(obsmatch::longitude_in_range(lon_deg)); }

// The program's distance, with the cosines taken as its plain scan does.
float program_distance_km(float lon1, float lat1, float lon2, float lat2) {
  return obsmatch::distance_with_cosines(lon1, lat1, std::cos(lat1), lon2, lat2, std::cos(lat2));
}

}  // namespace

program_view::program_view(const ice_sheet& sheet, const mask_grid& mask)
    : sheet_(sheet),
      bedmap_(sheet),
      lon_rad_(mask_nx, mask_ny),
      lat_rad_(mask_nx, mask_ny),
      candidate_(mask_nx, mask_ny) {
  for (int c = 1; c <= mask_ny; ++c) {
    for (int r = 1; r <= mask_nx; ++r) {
      const float lat = mask.lat(r, c);
      lon_rad_(r, c) = program_lon_rad(mask.lon(r, c));
      lat_rad_(r, c) = obsmatch::to_radians(lat);
      candidate_(r, c) = obsmatch::mask_candidate(lat, mask.glm(r, c)) ? 1.0f : 0.0f;
    }
  }
}

reader_fate program_view::read(const station_values& s) const {
  if (!(first_kept_year <= s.yr1 && s.yr1 <= s.yr2 && s.yr2 <= last_kept_year)) return reader_fate::dropped_period;
  if (s.elevation == missing_elevation && bedmap_elevation(s.lat, s.lon) == missing_elevation)
    return reader_fate::dropped_elevation;
  return reader_fate::kept;
}

bool program_view::near_candidate(float lat_deg, float lon_deg, float radius_km) const {
  const float lon = program_lon_rad(lon_deg);
  const float lat = obsmatch::to_radians(lat_deg);
  // Only pixels near the station can be within the radius: search a window
  // a little wider than the radius (projected distances differ from true
  // ones by a few per cent at most).
  const xy_km p = to_polar_stereo(lon_deg, lat_deg);
  const int half = static_cast<int>(std::ceil(1.2 * radius_km / grid_spacing_km)) + 2;
  const double rf = mask_r_of(p);
  const double cf = mask_c_of(p);
  const int r_lo = std::max(1, static_cast<int>(std::floor(rf)) - half);
  const int r_hi = std::min(mask_nx, static_cast<int>(std::ceil(rf)) + half);
  const int c_lo = std::max(1, static_cast<int>(std::floor(cf)) - half);
  const int c_hi = std::min(mask_ny, static_cast<int>(std::ceil(cf)) + half);
  for (int r = r_lo; r <= r_hi; ++r) {
    for (int c = c_lo; c <= c_hi; ++c) {
      if (candidate_(r, c) != 1.0f) continue;
      const float d = program_distance_km(lon_rad_(r, c), lat_rad_(r, c), lon, lat);
      if (d >= 0.0f && d < radius_km) return true;
    }
  }
  return false;
}

float program_view::bedmap_elevation(float lat_deg, float lon_deg) const {
  float x = 0.0f, y = 0.0f;
  projection_.project(lat_deg, lon_deg, x, y);
  const std::optional<obsmatch::bedmap_pixel> p = obsmatch::bedmap_window_search(bedmap_, x, y);
  return p ? bedmap_pixel(sheet_, p->c, p->r).height : missing_elevation;
}

}  // namespace make_inputs
