#include "polar_stereo.hpp"

#include <cmath>

namespace make_inputs {

namespace {

// WGS84 ellipsoid.
constexpr double semi_major_km = 6378.137;
constexpr double eccentricity = 0.0818191908426215;
// Latitude of true scale, 71 degrees (taken positive: the south pole case is
// the north pole case with the latitude negated).
constexpr double true_scale_lat_deg = 71.0;
constexpr double latitude_tolerance = 1e-13;

// t(phi) of the stereographic projection, phi positive toward the pole.
double t_of(double phi) {
  const double es = eccentricity * std::sin(phi);
  return std::tan(pi / 4.0 - phi / 2.0) / std::pow((1.0 - es) / (1.0 + es), eccentricity / 2.0);
}

// rho = t * scale_factor, the factor a mc / tc of the true-scale latitude.
double scale_factor() {
  const double phic = true_scale_lat_deg * deg;
  const double es = eccentricity * std::sin(phic);
  const double mc = std::cos(phic) / std::sqrt(1.0 - es * es);
  return semi_major_km * mc / t_of(phic);
}

}  // namespace

xy_km to_polar_stereo(double lon_deg, double lat_deg) {
  const double rho = t_of(-lat_deg * deg) * scale_factor();
  return {rho * std::sin(lon_deg * deg), rho * std::cos(lon_deg * deg)};
}

lonlat_deg from_polar_stereo(double x_km, double y_km) {
  const double rho = std::hypot(x_km, y_km);
  const double t = rho / scale_factor();
  double phi = pi / 2.0 - 2.0 * std::atan(t);
  for (int iteration = 0; iteration < 50; ++iteration) {
    const double es = eccentricity * std::sin(phi);
    const double next = pi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - es) / (1.0 + es), eccentricity / 2.0));
    const bool converged = std::fabs(next - phi) < latitude_tolerance;
    phi = next;
    if (converged) break;
  }
  const double lon = (rho == 0.0) ? 0.0 : std::atan2(x_km, y_km) / deg;
  return {lon, -phi / deg};
}

}  // namespace make_inputs
