#include "distance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "angles.hpp"
#include "grid_search.hpp"
#include "grid_fixture.hpp"

namespace obsmatch {
namespace {

const float one_degree = to_radians(1.0f);
const float pole_lat = to_radians(-89.5f);
const float nan = std::numeric_limits<float>::quiet_NaN();

struct distance_case {
  const char* what;
  float lon1, lat1, lon2, lat2;
  double expected_km;
  double tolerance_km;
};

TEST(Distance, KnownDistances) {
  const distance_case cases[] = {
      {"one degree along a meridian", 0.0f, 0.0f, 0.0f, one_degree, 111.195, 0.0005},
      {"over the pole at -89.5 on opposite meridians", 0.0f, pole_lat, 3.141592f, pole_lat, 111.20, 0.005},
      {"same point", 1.0f, -1.2f, 1.0f, -1.2f, 0.0, 0.0},
      {"one degree of longitude on the equator", 0.0f, 0.0f, one_degree, 0.0f, 111.195, 0.0005},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(distance(c.lon1, c.lat1, c.lon2, c.lat2), c.expected_km, c.tolerance_km);
  }
}

TEST(Distance, NaNCoordinatesGiveNaNThatNoSearchAccepts) {
  EXPECT_TRUE(std::isnan(distance(nan, 0.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(std::isnan(distance(0.0f, 0.0f, 0.0f, nan)));
  // A one-pixel grid at (0, 0): a NaN pixel or a NaN station leaves the
  // slot as it was, on both paths of the full scan.
  for (const bool nan_pixel : {true, false}) {
    field_2d lon(1, 1), lat(1, 1, nan_pixel ? nan : 0.0f), gate(1, 1, 1.0f), mask(1, 1, 1.0f);
    const search_grid g{lon, lat, gate, mask};
    const station_position p{0.0f, nan_pixel ? 0.0f : nan};
    for (const search_path path : {search_path::plain, search_path::fast}) {
      SCOPED_TRACE(nan_pixel ? "NaN pixel" : "NaN station");
      float d = start_distance_km;
      int i = 0, j = 0;
      nearest_search(g, path).find(p, {d, i, j});
      EXPECT_EQ(d, start_distance_km);
      EXPECT_EQ(i, 0);
      EXPECT_EQ(j, 0);
    }
  }
}

// The fast search skips pixels on a double-precision bound; it relies on
// the single-precision distance never falling short of the exact distance
// of the same float points by more than its margins.
double exact_km(float lon1, float lat1, float lon2, float lat2) {
  const long double s_phi = std::sin((static_cast<long double>(lat1) - lat2) / 2);
  const long double s_lam = std::sin((static_cast<long double>(lon1) - lon2) / 2);
  const long double a = s_phi * s_phi + std::cos(static_cast<long double>(lat1)) * std::cos(static_cast<long double>(lat2)) * s_lam * s_lam;
  return static_cast<double>(2 * std::asin(std::sqrt(a)) * 6371.0L);
}

void check_error_within_margins(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> lat_any(-nearest_index::max_abs_lat, 0.2f);
  std::uniform_real_distribution<float> lon_any(-nearest_index::max_abs_lon, nearest_index::max_abs_lon);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> scale_pick(0.0f, 1.0f);
  // Largest shortfall beyond 1.0E-6 of the distance, in km.
  double worst = 0.0;
  for (int k = 0; k < 400000; ++k) {
    const float lat2 = k % 7 == 0 ? -nearest_index::max_abs_lat + 1.0e-6f * scale_pick(rng) : lat_any(rng);
    const float lon2 = lon_any(rng);
    // Offsets from metres to thousands of km; some across the 2 pi seam.
    const float scale = std::pow(10.0f, -6.0f + 5.5f * scale_pick(rng));
    float lat1 = std::clamp(lat2 + scale * unit(rng), -nearest_index::max_abs_lat, nearest_index::max_abs_lat);
    float lon1 = lon2 + scale * unit(rng) * 4.0f;
    if (k % 5 == 0) lon1 += lon1 > 0 ? -6.283185f : 6.283185f;
    if (std::fabs(lon1) > nearest_index::max_abs_lon) continue;
    const float d = distance(lon1, lat1, lon2, lat2);
    const double exact = exact_km(lon1, lat1, lon2, lat2);
    if (!(exact < 6000.0)) continue;
    ASSERT_FALSE(std::isnan(d));
    worst = std::max(worst, exact - d - 1.0e-6 * exact);
    ASSERT_GE(d, exact * (1.0 - nearest_index::rel_margin) - nearest_index::abs_margin_km)
        << lon1 << " " << lat1 << " " << lon2 << " " << lat2;
  }
  // Well inside the margins, not just inside.
  EXPECT_LT(worst, nearest_index::abs_margin_km / 5);
}

TEST(Distance, SinglePrecisionErrorStaysWithinTheSearchMargins) { check_error_within_margins(11); }

TEST(Distance, SinglePrecisionErrorStaysWithinTheSearchMarginsUnderFlushToZero) {
  const testing::run_float_modes as_in_a_run;
  check_error_within_margins(12);
}

}  // namespace
}  // namespace obsmatch
