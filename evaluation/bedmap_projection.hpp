// The south polar stereographic projection of Bedmap2: the WGS84 ellipsoid
// with true scale at 71 S and central meridian 0 (EPSG:3031), positions in
// km, x = rho sin(lon), y = rho cos(lon), the pole at (0, 0).
//
// All arithmetic is single precision, with the projection's published
// constants, in the order written below, so that a station lands on the
// same Bedmap2 pixel whatever the compiler does. Header-only: the input
// generator projects its stations with this same code.
#pragma once

#include <cmath>

#include "angles.hpp"

namespace obsmatch {

namespace bedmap_stereo {

// Projection constants, single precision (WGS84, true scale at 71 S).
inline constexpr float two_a_km = 12756.274f;  // twice the semi-major axis
inline constexpr float eccentricity = 0.08181919f;
inline constexpr float half_eccentricity = 0.040909596f;
inline constexpr float quarter_turn = 0.785398f;
inline constexpr float cos_phi_c = 0.32556838f;  // phi_c = 71 degrees
inline constexpr float one_minus_e2_sin2_phi_c = 0.9940152f;
inline constexpr float two_t_c = 0.33681455f;
inline constexpr float q = 1.0067244f;  // (1+e)^(1+e) (1-e)^(1-e)
inline constexpr float sqrt_q = 1.0033566f;
// 71 S in radians, tan(45 - 71/2) and e squared, for the general meridian.
inline constexpr float phi_c_south = -1.2391835f;
inline constexpr float tan_half_colat_c = 0.16734256f;
inline constexpr float e_squared = 0.00669438f;

// tan(phi/2 + pi/4) / ((1 + e sin phi) / (1 - e sin phi))^(e/2).
inline float conformal_t(float lat_deg) {
  const float phi = lat_deg * bedmap_deg_to_rad;
  const float s = eccentricity * std::sin(phi);
  return std::tan(phi * 0.5f + quarter_turn) / std::pow((1.0f + s) / (1.0f - s), half_eccentricity);
}

}  // namespace bedmap_stereo

// The projection of the station reader. The two scale factors K1 and K2
// are computed once, by the constructor.
class bedmap_projection {
public:
  bedmap_projection()
      : k1_((1.0f / std::sqrt(bedmap_stereo::one_minus_e2_sin2_phi_c)) * bedmap_stereo::cos_phi_c *
            bedmap_stereo::sqrt_q / bedmap_stereo::two_t_c),
        k2_(1.0f / std::sqrt(bedmap_stereo::q)) {}

  // Latitude and longitude in degrees, as read from the station table.
  void project(float lat_deg, float lon_deg, float& x_km, float& y_km) const {
    const float rho = bedmap_stereo::conformal_t(lat_deg) * bedmap_stereo::two_a_km * k1_ * k2_;
    const float lam = lon_deg * bedmap_deg_to_rad;
    x_km = rho * std::sin(lam);
    y_km = rho * std::cos(lam);
  }

private:
  float k1_;
  float k2_;
};

// Kept for the program's interface; the run does not call it.
// The same projection for any meridian: MERIDIAN = 90 gives the reader's
// projection up to single-precision rounding.
inline void stereosouth_inverse(float LON_DEG, float LAT_DEG, float MERIDIAN, float& X_KM, float& Y_KM) {
  using namespace bedmap_stereo;
  const float sin_c = std::sin(phi_c_south);
  const float cos_c = std::cos(phi_c_south);
  const float es_c = eccentricity * sin_c;
  const float t_c = tan_half_colat_c / std::pow((1.0f + es_c) / (1.0f - es_c), half_eccentricity);
  const float t = conformal_t(LAT_DEG);
  const float rho = cos_c / std::sqrt(1.0f - e_squared * (sin_c * sin_c)) * std::sqrt(q) / (2.0f * t_c) * two_a_km *
                    t * (1.0f / std::sqrt(q));
  const float lam = (LON_DEG - (MERIDIAN - 90.0f)) * bedmap_deg_to_rad;
  X_KM = rho * std::sin(lam);
  Y_KM = rho * std::cos(lam);
}

}  // namespace obsmatch
