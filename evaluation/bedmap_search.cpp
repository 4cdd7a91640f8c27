#include "bedmap_search.hpp"

#include <algorithm>
#include <cmath>

namespace obsmatch {

namespace {

// Projection constants, single precision (WGS84, true scale at 71 S).
constexpr float deg_to_rad = 0.017453289f;
constexpr float two_a_km = 12756.274f;          // twice the semi-major axis
constexpr float eccentricity = 0.08181919f;
constexpr float half_eccentricity = 0.040909596f;
constexpr float quarter_turn = 0.785398f;
constexpr float cos_phi_c = 0.32556838f;        // phi_c = 71 degrees
constexpr float one_minus_e2_sin2_phi_c = 0.9940152f;
constexpr float two_t_c = 0.33681455f;
constexpr float q = 1.0067244f;                 // (1+e)^(1+e) (1-e)^(1-e)
constexpr float sqrt_q = 1.0033566f;
// 71 S in radians, tan(45 - 71/2) and e squared, for the general meridian.
constexpr float phi_c_south = -1.2391835f;
constexpr float tan_half_colat_c = 0.16734256f;
constexpr float e_squared = 0.00669438f;

// Half width of the search window in pixels (11 x 11 pixels of 1 km), and
// the acceptance radius (km) the search starts from.
constexpr int bedmap_window_half_width = 5;
constexpr float search_radius_km = 5.0f;

// The ice mask as a class: Bedmap2's 0 (grounded ice) counts as -1.
float mask_class(float mask) { return mask == 0.0f ? -1.0f : mask; }

// tan(phi/2 + pi/4) / ((1 + e sin phi) / (1 - e sin phi))^(e/2).
float conformal_t(float lat_deg) {
  const float phi = lat_deg * deg_to_rad;
  const float s = eccentricity * std::sin(phi);
  return std::tan(phi * 0.5f + quarter_turn) / std::pow((1.0f + s) / (1.0f - s), half_eccentricity);
}

// Centre index of a coordinate: (v + n/2) truncated, when it lies in 1..n.
std::optional<int> centre_index(float v_km, int n) {
  const float shifted = v_km + static_cast<float>(n) * 0.5f;
  // Also false for a NaN; trunc(shifted) lies in 1..n exactly here.
  if (!(shifted >= 1.0f && shifted < static_cast<float>(n) + 1.0f)) return std::nullopt;
  return static_cast<int>(shifted);
}

}  // namespace

bedmap_projection::bedmap_projection()
    : k1_((1.0f / std::sqrt(one_minus_e2_sin2_phi_c)) * cos_phi_c * sqrt_q / two_t_c),
      k2_(1.0f / std::sqrt(q)) {}

void bedmap_projection::project(float lat_deg, float lon_deg, float& x_km, float& y_km) const {
  const float rho = conformal_t(lat_deg) * two_a_km * k1_ * k2_;
  const float lam = lon_deg * deg_to_rad;
  x_km = rho * std::sin(lam);
  y_km = rho * std::cos(lam);
}

void stereosouth_inverse(float LON_DEG, float LAT_DEG, float MERIDIAN, float& X_KM, float& Y_KM) {
  const float sin_c = std::sin(phi_c_south);
  const float cos_c = std::cos(phi_c_south);
  const float es_c = eccentricity * sin_c;
  const float t_c = tan_half_colat_c / std::pow((1.0f + es_c) / (1.0f - es_c), half_eccentricity);
  const float t = conformal_t(LAT_DEG);
  const float rho = cos_c / std::sqrt(1.0f - e_squared * (sin_c * sin_c)) * std::sqrt(q) / (2.0f * t_c) * two_a_km *
                    t * (1.0f / std::sqrt(q));
  const float lam = (LON_DEG - (MERIDIAN - 90.0f)) * deg_to_rad;
  X_KM = rho * std::sin(lam);
  Y_KM = rho * std::cos(lam);
}

std::optional<bedmap_pixel> bedmap2_search(const bedmap_grids& bm, float x_km, float y_km) {
  const int ni = bm.b_sh.ni();
  const int nj = bm.b_sh.nj();
  const std::optional<int> c0 = centre_index(x_km, ni);
  const std::optional<int> r0 = centre_index(y_km, nj);
  if (!c0 || !r0) return std::nullopt;

  bedmap_pixel best{*c0, *r0};
  float best_d = search_radius_km;
  for (int c = std::max(*c0 - bedmap_window_half_width, 1); c <= std::min(*c0 + bedmap_window_half_width, ni); ++c) {
    for (int r = std::max(*r0 - bedmap_window_half_width, 1); r <= std::min(*r0 + bedmap_window_half_width, nj); ++r) {
      // The best pixel's mask, not the candidate's, gates acceptance; a NaN
      // mask fails, so a best pixel without a valid mask is never replaced.
      if (!(bm.b_mask(best.c, best.r) >= 0.0f)) return best;
      const float dx = x_km - bm.b_x[static_cast<std::size_t>(c - 1)];
      const float dy = y_km - bm.b_y[static_cast<std::size_t>(r - 1)];
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < best_d) {
        best = {c, r};
        best_d = d;
      }
    }
  }
  return best;
}

int ice_class(float mask) {
  const float v = mask_class(mask);
  // |v| below 2^31 truncates safely; NaN and larger values fail the test.
  if (!(std::fabs(v) < 2147483648.0f)) return 0;
  return static_cast<int>(v);
}

void research_sh(const bedmap_grids& bm, float X_KM, float Y_KM, float& SH_OUT) {
  const std::optional<bedmap_pixel> p = bedmap2_search(bm, X_KM, Y_KM);
  SH_OUT = p ? bm.b_sh(p->c, p->r) : missing_elevation;
}

void research_shelf(const bedmap_grids& bm, float X_KM, float Y_KM, float& CLASS_OUT) {
  const std::optional<bedmap_pixel> p = bedmap2_search(bm, X_KM, Y_KM);
  if (!p) {
    CLASS_OUT = 0.0f;
    return;
  }
  CLASS_OUT = mask_class(bm.b_mask(p->c, p->r));
}

}  // namespace obsmatch
