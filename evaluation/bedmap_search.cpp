#include "bedmap_search.hpp"

#include <algorithm>
#include <cmath>

namespace obsmatch {

namespace {

// The ice mask as a class: Bedmap2's 0 (grounded ice) counts as -1.
float mask_class(float mask) { return mask == 0.0f ? -1.0f : mask; }

// Centre index of a coordinate: (v + n/2) truncated, when it lies in 1..n.
std::optional<int> centre_index(float v_km, int n) {
  const float shifted = v_km + bedmap_centre_shift(n);
  // Also false for a NaN; trunc(shifted) lies in 1..n exactly here.
  if (!(shifted >= 1.0f && shifted < static_cast<float>(n) + 1.0f)) return std::nullopt;
  return static_cast<int>(shifted);
}

}  // namespace

std::optional<bedmap_pixel> bedmap2_search(const bedmap_grids& bm, float x_km, float y_km) {
  const int ni = bm.b_sh.ni();
  const int nj = bm.b_sh.nj();
  const std::optional<int> c0 = centre_index(x_km, ni);
  const std::optional<int> r0 = centre_index(y_km, nj);
  if (!c0 || !r0) return std::nullopt;

  bedmap_pixel best{*c0, *r0};
  float best_d = bedmap_search_radius_km;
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
