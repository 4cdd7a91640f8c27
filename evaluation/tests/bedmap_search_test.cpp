/*
 * Tests bedmap2_search on a 21 x 21 neighbourhood grid: nearest pixel, ties, edge clipping, the
 * 5-km limit, mask gating and off-grid positions. It also tests ice_class, research_sh and
 * research_shelf, and checks the projection against a double-precision polar stereographic
 * reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bedmap_search.hpp"
#include "reader_fixture.hpp"

namespace obsmatch {
namespace {

// Quiet NaN fed to masks and coordinates; the cases below expect every comparison with it to
// reject the pixel or the position.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// A fresh 21 x 21 grid filled by the shared fixture, with spacing_km passed on as the lattice
// step, 1 km by default.
bedmap_grids neighbourhood(float spacing_km = 1.0f) {
  bedmap_grids bm(21);
  testing_support::fill_neighbourhood(bm, spacing_km);
  return bm;
}

// One expected result: position (x, y) in km and the pixel (c, r) the search must return.
struct search_case {
  const char* name;
  float x, y;
  int c, r;  // expected pixel
};

// ASSERT_TRUE returns from this helper when nothing is found, so the index checks never read an
// empty optional; the trace names the failing case.
void expect_pixel(const bedmap_grids& bm, const search_case& k) {
  SCOPED_TRACE(k.name);
  const auto p = bedmap2_search(bm, k.x, k.y);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->c, k.c);
  EXPECT_EQ(p->r, k.r);
}

// On a tie the pixel met first in loop order wins: (0.5, 0) is equally far from columns 11 and 12
// and gives 11.
TEST(Bedmap2Search, NearestPixelWithinTheWindow) {
  const bedmap_grids bm = neighbourhood();
  const search_case cases[] = {
      {"nearest pixel, not the centre", 0.2f, 0.3f, 11, 11},  // centre (10, 10) lies at (-1, -1)
      {"tie along c: first in loop order", 0.5f, 0.0f, 11, 11},
      {"tie along r: first in loop order", 0.0f, 0.5f, 11, 11},
      {"window clipped at the low edge", -9.5f, -9.5f, 1, 1},
      {"window clipped at the high edge", 10.4f, 10.4f, 21, 21},
  };
  for (const auto& k : cases) expect_pixel(bm, k);
}

TEST(Bedmap2Search, PixelAtExactlyFiveKmIsNotAccepted) {
  // On a 10-km lattice the position (5, 0) has two pixels at exactly 5 km
  // and none closer: the centre pixel stays.
  const bedmap_grids bm = neighbourhood(10.0f);
  expect_pixel(bm, {"exactly 5 km", 5.0f, 0.0f, 15, 10});
  // Moving 0.01 km inward makes a pixel strictly closer than 5 km, and (11, 11) is returned
  // instead of the centre.
  expect_pixel(bm, {"just inside 5 km", 4.99f, 0.0f, 11, 11});
}

TEST(Bedmap2Search, TheBestPixelsMaskGatesAcceptance) {
  // From (0, 0) the first pixel accepted in loop order is (7, 9), 4.47 km
  // away; the nearest is (11, 11).
  struct gate_case {
    const char* name;
    int mc, mr;  // pixel whose mask is set
    float mask;
    int c, r;
  };
  // Each case sets one mask. A negative or NaN centre mask keeps the centre, and a bad mask on a
  // best pixel ends the search at that pixel.
  const gate_case cases[] = {
      {"valid masks", 7, 9, 0.0f, 11, 11},
      {"negative mask of the centre keeps the centre", 10, 10, -1.0f, 10, 10},
      {"NaN mask of the centre keeps the centre", 10, 10, nan_value, 10, 10},
      {"negative mask of a best pixel stops the search", 7, 9, -0.5f, 7, 9},
      {"NaN mask of a best pixel stops the search", 7, 9, nan_value, 7, 9},
      {"the candidate's own mask does not matter", 11, 11, -1.0f, 11, 11},
  };
  // A new grid per case, so a mask set by one case does not leak into the next.
  for (const auto& k : cases) {
    bedmap_grids bm = neighbourhood();
    bm.b_mask(k.mc, k.mr) = k.mask;
    expect_pixel(bm, {k.name, 0.0f, 0.0f, k.c, k.r});
  }
}

TEST(Bedmap2Search, NaNCoordinateIsNeverAccepted) {
  bedmap_grids bm = neighbourhood();
  // b_x is indexed from 0, so element 10 is column 11, the nearest column to x = 0.2; the search
  // then settles on column 12.
  bm.b_x[10] = nan_value;  // column 11
  expect_pixel(bm, {"NaN coordinate", 0.2f, 0.3f, 12, 11});
}

TEST(Bedmap2Search, OffTheGridFindsNothing) {
  const bedmap_grids bm = neighbourhood();
  // Positions more than half a pixel outside the lattice, and huge, infinite or NaN ones, have no
  // centre pixel on the grid.
  const std::pair<float, float> off[] = {
      {-10.6f, 0.0f}, {0.0f, -10.6f}, {11.5f, 0.0f}, {0.0f, 11.5f}, {-11.0f, -11.0f}, {1.0E30f, 0.0f},
      {nan_value, 0.0f}, {0.0f, nan_value}, {std::numeric_limits<float>::infinity(), 0.0f},
  };
  for (const auto& [x, y] : off) EXPECT_FALSE(bedmap2_search(bm, x, y).has_value()) << x << " " << y;
  // Centre indices 1 and 21 still lie on the grid.
  EXPECT_TRUE(bedmap2_search(bm, -9.5f, 0.0f).has_value());
  EXPECT_TRUE(bedmap2_search(bm, 10.49f, 0.0f).has_value());
}

TEST(IceClass, ZeroIsMinusOneThenTruncated) {
  // Mask 0 gives -1 and other values truncate toward zero; values an int cannot hold (NaN,
  // infinity, ±3e9) give 0.
  const std::pair<float, int> cases[] = {
      {0.0f, -1}, {1.0f, 1},  {2.7f, 2},          {-0.5f, 0},  {-1.0f, -1}, {-2.7f, -2}, {0.99f, 0},
      {nan_value, 0}, {std::numeric_limits<float>::infinity(), 0}, {3.0E9f, 0}, {-3.0E9f, 0},
  };
  for (const auto& [mask, expected] : cases) EXPECT_EQ(ice_class(mask), expected) << mask;
}

TEST(ResearchRoutines, ValuesAtThePixelFound) {
  bedmap_grids bm = neighbourhood();
  // Pixel (11, 11), found for (0.2, 0.3), gets mask 0, so the class read there is -1; pixel (12,
  // 11), found for (1.1, 0.2), gives 2.7.
  bm.b_mask(11, 11) = 0.0f;
  bm.b_mask(12, 11) = 2.7f;
  float sh = 0.0f, cls = 0.0f;
  research_sh(bm, 0.2f, 0.3f, sh);
  research_shelf(bm, 0.2f, 0.3f, cls);
  EXPECT_EQ(sh, 1111.0f);
  EXPECT_EQ(cls, -1.0f);
  research_shelf(bm, 1.1f, 0.2f, cls);
  EXPECT_EQ(cls, 2.7f);  // kept as a real
  // 50 km lies off the grid: the elevation becomes missing_elevation and the class 0.
  research_sh(bm, 50.0f, 0.0f, sh);
  research_shelf(bm, 50.0f, 0.0f, cls);
  EXPECT_EQ(sh, missing_elevation);
  EXPECT_EQ(cls, 0.0f);
}

// Polar stereographic reference in double precision (EPSG:3031).
void reference_projection(double lat_deg, double lon_deg, double meridian_shift_deg, double& x, double& y) {
  // a and e are the WGS84 semi-major axis in km and eccentricity; phic is the 71-degree latitude
  // of true scale, and negating the latitude puts the south pole at phi = 90 degrees.
  const double pi = 3.14159265358979323846, a = 6378.137, e = 0.0818191908426;
  const double phic = 71.0 * pi / 180.0, phi = -lat_deg * pi / 180.0;
  // t_of is the t factor of the polar stereographic formulas; rho = a m_c t / t_c is the distance
  // from the pole.
  auto t_of = [&](double p) { return std::tan(pi / 4 - p / 2) / std::pow((1 - e * std::sin(p)) / (1 + e * std::sin(p)), e / 2); };
  const double mc = std::cos(phic) / std::sqrt(1 - e * e * std::sin(phic) * std::sin(phic));
  const double rho = a * mc * t_of(phi) / t_of(phic);
  // meridian_shift_deg turns the plane about the pole before x and y are taken.
  const double lam = (lon_deg + meridian_shift_deg) * pi / 180.0;
  x = rho * std::sin(lam);
  y = rho * std::cos(lam);
}

TEST(Projection, MatchesThePolarStereographicReference) {
  const bedmap_projection projection;
  const std::pair<float, float> points[] = {{-90.0f, 0.0f}, {-71.0f, 0.0f}, {-75.1f, 123.35f}, {-66.7f, 140.0f},
                                            {-80.0f, -90.0f}, {-60.0f, 180.0f}, {-89.95f, 90.0f}};
  for (const auto& [lat, lon] : points) {
    SCOPED_TRACE(testing::Message() << lat << " " << lon);
    double xr = 0, yr = 0;
    reference_projection(lat, lon, 0.0, xr, yr);
    float x = 0, y = 0;
    projection.project(lat, lon, x, y);
    EXPECT_NEAR(x, xr, 0.01);
    EXPECT_NEAR(y, yr, 0.01);
    float xs = 0, ys = 0;
    // stereosouth_inverse takes longitude first; with a meridian argument of 90 it must agree with
    // project.
    stereosouth_inverse(lon, lat, 90.0f, xs, ys);
    EXPECT_NEAR(xs, x, 0.01);
    EXPECT_NEAR(ys, y, 0.01);
    // Another meridian turns the plane: MERIDIAN 0 adds a quarter turn.
    reference_projection(lat, lon, 90.0, xr, yr);
    stereosouth_inverse(lon, lat, 0.0f, xs, ys);
    EXPECT_NEAR(xs, xr, 0.01);
    EXPECT_NEAR(ys, yr, 0.01);
  }
  // True scale at 71 S: rho = a m_c there.
  float x = 0, y = 0;
  projection.project(-71.0f, 0.0f, x, y);
  // At 71 S t equals t_c, so rho = a m_c = 2082.760 km, all of it along y at longitude 0.
  EXPECT_NEAR(y, 2082.760, 0.01);
}

}  // namespace
}  // namespace obsmatch
