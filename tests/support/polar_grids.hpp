// Synthetic grids laid out like the program's inputs: pixels on a south
// polar stereographic plane (spherical, touching the sphere at the pole),
// their longitude and latitude in degrees as an input file holds them.
// Used by the search tests and by the search benchmark.
#pragma once

#include <cmath>

#include "field_2d.hpp"

namespace polar_grids {

inline constexpr double sphere_radius_km = 6371.0;
inline constexpr double pi = 3.14159265358979323846;

// Longitude and latitude (degrees) of the plane point (x, y) in km.
inline void plane_to_degrees(double x, double y, float& lon_deg, float& lat_deg) {
  const double rho = std::hypot(x, y);
  const double colatitude = 2.0 * std::atan(rho / (2.0 * sphere_radius_km));
  lat_deg = static_cast<float>(-90.0 + colatitude * 180.0 / pi);
  lon_deg = static_cast<float>(std::atan2(x, y) * 180.0 / pi);
}

// Plane position (km) of pixel (i, j) of an ni x nj grid centred on the pole.
inline double plane_x(int i, int ni, double spacing_km) { return (i - 0.5 * (ni + 1)) * spacing_km; }
inline double plane_y(int j, int nj, double spacing_km) { return (j - 0.5 * (nj + 1)) * spacing_km; }

// Fills lon and lat (degrees) of every pixel; both fields ni x nj.
inline void fill_polar_grid(field_2d& lon, field_2d& lat, double spacing_km) {
  for (int j = 1; j <= lon.nj(); ++j)
    for (int i = 1; i <= lon.ni(); ++i)
      plane_to_degrees(plane_x(i, lon.ni(), spacing_km), plane_y(j, lon.nj(), spacing_km), lon(i, j), lat(i, j));
}

}  // namespace polar_grids
