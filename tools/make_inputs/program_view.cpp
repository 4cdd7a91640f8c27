#include "program_view.hpp"

#include <algorithm>
#include <cmath>

#include "grids.hpp"
#include "polar_stereo.hpp"

namespace make_inputs {

namespace {
constexpr float earth_radius_km = 6371.0f;
constexpr float program_pi = 3.141592f;  // the program's value of pi
constexpr float pole_latitude_deg = -89.5f;
// Bedmap2 search: centre offset, half window, acceptance radius.
constexpr float bedmap_centre_offset = 3333.5f;
constexpr int bedmap_half_window = 5;
constexpr float bedmap_search_km = 5.0f;

// Degrees to radians as the program does it: times pi, then over 180.
float program_radians(float deg) { return deg * program_pi / 180.0f; }

// One correction each way into -180..180.
float program_longitude(float lon) {
  if (lon < -180.0f) lon += 360.0f;
  if (lon > 180.0f) lon -= 360.0f;
  return lon;
}
}  // namespace

float great_circle_km(float lon1, float lat1, float lon2, float lat2) {
  const float sphi = std::sin((lat1 - lat2) * 0.5f);
  const float c2 = std::cos(lat2);
  const float c1 = std::cos(lat1);
  const float slam = std::sin((lon1 - lon2) * 0.5f);
  const float a = sphi * sphi + ((c2 * c1) * slam) * slam;
  return (2.0f * std::atan2(std::sqrt(a), std::sqrt(1.0f - a))) * earth_radius_km;
}

program_view::program_view(const ice_sheet& sheet, const mask_grid& mask)
    : sheet_(sheet), lon_rad_(mask_nx, mask_ny), lat_rad_(mask_nx, mask_ny), candidate_(mask_nx, mask_ny) {
  for (int c = 1; c <= mask_ny; ++c) {
    for (int r = 1; r <= mask_nx; ++r) {
      const float lat = mask.lat(r, c);
      lon_rad_(r, c) = program_radians(program_longitude(mask.lon(r, c)));
      lat_rad_(r, c) = program_radians(lat);
      candidate_(r, c) = (lat <= pole_latitude_deg || mask.glm(r, c) == glm_grounded) ? 1.0f : 0.0f;
    }
  }
}

reader_fate program_view::read(const station_values& s) const {
  if (!(first_kept_year <= s.yr1 && s.yr1 <= s.yr2 && s.yr2 <= last_kept_year)) return reader_fate::dropped_period;
  if (s.elevation == missing_elevation && bedmap_search(s.lat, s.lon).height == missing_elevation)
    return reader_fate::dropped_elevation;
  return reader_fate::kept;
}

bool program_view::near_candidate(float lat_deg, float lon_deg, float radius_km) const {
  const float lon = program_radians(program_longitude(lon_deg));
  const float lat = program_radians(lat_deg);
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
      const float d = great_circle_km(lon_rad_(r, c), lat_rad_(r, c), lon, lat);
      if (d >= 0.0f && d < radius_km) return true;
    }
  }
  return false;
}

bedmap_value program_view::bedmap_search(float lat_deg, float lon_deg) const {
  const xy_float p = program_projection(lon_deg, lat_deg);
  const int c0 = static_cast<int>(p.x + bedmap_centre_offset);
  const int r0 = static_cast<int>(p.y + bedmap_centre_offset);
  bedmap_value best = bedmap_pixel(sheet_, c0, r0);
  float best_d = bedmap_search_km;
  for (int c = std::max(c0 - bedmap_half_window, 1); c <= std::min(c0 + bedmap_half_window, bedmap_size); ++c) {
    for (int r = std::max(r0 - bedmap_half_window, 1); r <= std::min(r0 + bedmap_half_window, bedmap_size); ++r) {
      // The best pixel's mask, not the candidate's, gates acceptance.
      if (!(best.mask >= 0.0f)) continue;
      const float dx = p.x - bedmap_km(c);
      const float dy = p.y - bedmap_km(r);
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < best_d) {
        best_d = d;
        best = bedmap_pixel(sheet_, c, r);
      }
    }
  }
  return best;
}

}  // namespace make_inputs
