#include "bedmap_search.hpp"

#include <cmath>
#include <cstddef>

namespace obsmatch {

namespace {

// The ice mask as a class: Bedmap2's 0 (grounded ice) counts as -1.
float mask_class(float mask) { return mask == 0.0f ? -1.0f : mask; }

// The Bedmap2 tables as the search reads them.
class bedmap_tables {
public:
  explicit bedmap_tables(const bedmap_grids& bm) : bm_(bm) {}
  int ni() const { return bm_.b_sh.ni(); }
  int nj() const { return bm_.b_sh.nj(); }
  float x_km(int c) const { return bm_.b_x[static_cast<std::size_t>(c - 1)]; }
  float y_km(int r) const { return bm_.b_y[static_cast<std::size_t>(r - 1)]; }
  float mask(int c, int r) const { return bm_.b_mask(c, r); }

private:
  const bedmap_grids& bm_;
};

}  // namespace

std::optional<bedmap_pixel> bedmap2_search(const bedmap_grids& bm, float x_km, float y_km) {
  return bedmap_window_search(bedmap_tables(bm), x_km, y_km);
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
