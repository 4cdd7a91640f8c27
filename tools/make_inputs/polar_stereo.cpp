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

xy_float program_projection(float lon_deg, float lat_deg) {
  // The program's constants, single precision.
  constexpr float deg_to_rad = 0.017453289f;
  constexpr float two_a = 12756.274f;
  constexpr float ecc = 0.08181919f;
  constexpr float half_ecc = 0.040909596f;
  constexpr float quarter_turn = 0.785398f;
  constexpr float cos_phic = 0.32556838f;
  constexpr float one_minus_e2_sin2 = 0.9940152f;
  constexpr float two_tc = 0.33681455f;
  constexpr float q = 1.0067244f;
  constexpr float sqrt_q = 1.0033566f;
  const float k1 = (1.0f / std::sqrt(one_minus_e2_sin2)) * cos_phic * sqrt_q / two_tc;
  const float k2 = 1.0f / std::sqrt(q);

  const float phir = lat_deg * deg_to_rad;
  const float s = ecc * std::sin(phir);
  const float t = std::tan(phir * 0.5f + quarter_turn) / std::pow((1.0f + s) / (1.0f - s), half_ecc);
  const float rho = t * two_a * k1 * k2;
  const float lamr = lon_deg * deg_to_rad;
  return {rho * std::sin(lamr), rho * std::cos(lamr)};
}

}  // namespace make_inputs
