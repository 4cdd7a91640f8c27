// South polar stereographic projection of the WGS84 ellipsoid with true
// scale at 71 S and central meridian 0 (EPSG:3031), in km:
// x = rho sin(lon), y = rho cos(lon), the pole at (0, 0).
//
// The grids are laid out in projected km and their pixels turned into
// longitude and latitude with the double-precision inverse. Stations are
// placed the other way round; which Bedmap2 pixels the evaluation program
// will look at for them, its own single-precision projection tells
// (bedmap_projection.hpp, used by program_view).
#pragma once

#include <numbers>

namespace make_inputs {

// pi and the radians in a degree, double precision, for the generator's
// own geometry (the program's single-precision pi is its own).
inline constexpr double pi = std::numbers::pi;
inline constexpr double deg = pi / 180.0;

struct xy_km {
  double x = 0.0;
  double y = 0.0;
};

struct lonlat_deg {
  double lon = 0.0;  // degrees east, -180..180
  double lat = 0.0;  // degrees north, negative in the south
};

// Forward projection, double precision.
xy_km to_polar_stereo(double lon_deg, double lat_deg);

// Inverse projection, double precision; the latitude is iterated until it
// changes by less than 1e-13 rad. The pole itself gives longitude 0.
lonlat_deg from_polar_stereo(double x_km, double y_km);

}  // namespace make_inputs
