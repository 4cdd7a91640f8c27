/*
 * Tests of the model-grid step. They cover the ICE and SOL thresholds that choose candidate
 * pixels, the fields derived from the constants file, the four-neighbour search on both search
 * paths, and the single-station search routines. They also cover the inverse-distance mean in
 * extrapol and the whole step run on a written constants file. Cases that end the run go through
 * run_in_child, which reports the exit status and the captured stdout and stderr. Most tests fill
 * obsmatch_tables in memory; only the last reads a file, from a scratch directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "angles.hpp"
#include "child_process.hpp"
#include "distance.hpp"
#include "extrapol.hpp"
#include "grid_fixture.hpp"
#include "mask_selection.hpp"
#include "model_grid.hpp"
#include "netcdf_fixture.hpp"
#include "output_files_support.hpp"
#include "phases.hpp"
#include "stat_grid.hpp"

namespace obsmatch {
namespace {

using testing::no_pixel_record;

// Marks an ICE value that is not a number, which must stay NaN and never make a candidate.
const float nan = std::numeric_limits<float>::quiet_NaN();

// A pixel is a candidate when SOL is at least 1 and ICE lies in 30..100; ICE above 100 is first
// reset to 0, so 101 and 250 fail as ICE 0.
TEST(ModelGrid, IceAndSoilThresholds) {
  struct pixel_case {
    const char* what;
    float sol, ice;
    float ice_after;
    bool candidate;
  };
  const pixel_case cases[] = {
      {"ICE 100, SOL 1", 1.0f, 100.0f, 100.0f, true},
      {"ICE 101 is reset to 0", 1.0f, 101.0f, 0.0f, false},
      {"ICE 250 is reset to 0", 1.0f, 250.0f, 0.0f, false},
      {"ICE 30", 1.0f, 30.0f, 30.0f, true},
      {"ICE 29.9", 1.0f, 29.9f, 29.9f, false},
      {"SOL 0.99", 0.99f, 50.0f, 50.0f, false},
      {"SOL 2", 2.0f, 50.0f, 50.0f, true},
      {"ICE not a number stays", 1.0f, nan, nan, false},
  };
  const int n = static_cast<int>(std::size(cases));
  // Each case takes its own pixel (x, 1), so one derive call checks them all.
  obsmatch_tables t(small_extents{.model_ni = n});
  for (int x = 1; x <= n; ++x) {
    t.mg.m_sol(x, 1) = cases[x - 1].sol;
    t.mg.m_ice(x, 1) = cases[x - 1].ice;
  }
  // The thresholds are applied in place, so the m_ice checks below see values after the reset.
  derive_model_grid(t.mg, t.mf);
  for (int x = 1; x <= n; ++x) {
    const auto& c = cases[x - 1];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(model_search_grid(t.mg).is_candidate(x, 1), c.candidate);
    if (std::isnan(c.ice_after))
      EXPECT_TRUE(std::isnan(t.mg.m_ice(x, 1)));
    else
      EXPECT_EQ(t.mg.m_ice(x, 1), c.ice_after);
  }
}

// SH is divided by ten, and each longitude is wrapped into -180..180 before it becomes radians:
// -190 gives 170, 190 gives -170, 540 gives 180.
TEST(ModelGrid, DerivedFields) {
  obsmatch_tables t(small_extents{.model_ni = 3, .model_nj = 2});
  t.mf.mx_tmp = {-10.0f, 0.0f, 10.0f};
  t.mf.my_tmp = {5.0f, 6.0f};
  t.mg.m_sh.fill(1234.0f);
  t.mg.m_lon(1, 1) = -190.0f;
  t.mg.m_lon(2, 1) = 190.0f;
  t.mg.m_lon(3, 2) = 540.0f;
  // A latitude of -90 is only converted to radians, with no wrapping.
  t.mg.m_lat(1, 2) = -90.0f;
  t.mf.fnamnc = "Tavrek_mask.nc";  // as the selection leaves it
  derive_model_grid(t.mg, t.mf);
  // The run, not the model grid, makes the monthly file the current input.
  EXPECT_EQ(t.mf.fnamnc.trimmed(), "Tavrek_mask.nc");
  // fnamnc is a fixed field padded to 200 characters, so the name is compared trimmed and the
  // length is checked apart.
  EXPECT_EQ(t.mf.fnamnc.length(), 200u);
  EXPECT_EQ(t.mg.m_sh(2, 2), 123.4f);
  EXPECT_EQ(t.mg.m_lon(1, 1), to_radians(170.0f));
  EXPECT_EQ(t.mg.m_lon(2, 1), to_radians(-170.0f));
  EXPECT_EQ(t.mg.m_lon(3, 2), to_radians(180.0f));
  EXPECT_EQ(t.mg.m_lat(1, 2), to_radians(-90.0f));
  // xx(i, j) takes mx_tmp(i) on every row and yy(i, j) takes my_tmp(j) on every column: xx(3, 1)
  // is 10 and yy(1, 2) is 6.
  EXPECT_EQ(std::vector<float>({t.mf.xx(1, 2), t.mf.xx(3, 1), t.mf.yy(1, 2), t.mf.yy(3, 1)}),
            std::vector<float>({-10.0f, 10.0f, 6.0f, 5.0f}));
}

// A model grid of radians on 1/500 rad steps, distances from pixel (1, 1)
// growing with both indices; candidates as listed.
void rising_model_grid(obsmatch_tables& t, const std::vector<std::pair<int, int>>& candidates) {
  // Latitude grows with x and longitude with y, both in 0.002 rad steps, so the distance from (1,
  // 1) grows along both indices. derive is not called here, so the search reads m_msk exactly as
  // set.
  for (int y = 1; y <= t.mg.m_lon.nj(); ++y)
    for (int x = 1; x <= t.mg.m_lon.ni(); ++x) {
      t.mg.m_lat(x, y) = -1.2f + 0.002f * static_cast<float>(x - 1);
      t.mg.m_lon(x, y) = 0.3f + 0.002f * static_cast<float>(y - 1);
      t.mg.m_sol(x, y) = 1.0f;
    }
  for (auto [x, y] : candidates) t.mg.m_msk(x, y) = 1.0f;
}

struct neighbours_seen {
  std::vector<std::pair<int, int>> pixels;
  std::vector<float> d;
};

// Collects neighbour slots 1..neighbours of station s in slot order, so the tests compare the
// search order as well as the pixels.
neighbours_seen neighbours_of(const obsmatch_tables& t, int s) {
  neighbours_seen out;
  for (int n = 1; n <= neighbours; ++n) {
    out.pixels.emplace_back(t.st.i_pix(n, s), t.st.j_pix(n, s));
    out.d.push_back(t.st.d_pix(n, s));
  }
  return out;
}

TEST(ModelGrid, FourNeighboursFromTheStationOutward) {
  // Both search paths must give the same neighbours and distances.
  for (search_path path : {search_path::plain, search_path::fast}) {
    obsmatch_tables t(small_extents{.model_ni = 9, .model_nj = 9});
    // (1, 1) under the station; (1, 8) is nearer than (6, 6) but outside
    // the window of neighbour 3 at (2, 2).
    rising_model_grid(t, {{1, 1}, {1, 2}, {2, 2}, {6, 6}, {1, 8}});
    // Guards the fixture: if (1, 8) were not nearer than (6, 6), picking (6, 6) would not show the
    // window rule.
    ASSERT_LT(distance(t.mg.m_lon(1, 8), t.mg.m_lat(1, 8), 0.3f, -1.2f),
              distance(t.mg.m_lon(6, 6), t.mg.m_lat(6, 6), 0.3f, -1.2f));
    t.st.a_lon(1) = 0.3f;
    t.st.a_lat(1) = -1.2f;
    t.st.nb_aws = 1;
    // Stale values in a_mod and in neighbour slots past nb_aws must be zeroed by the search.
    t.st.a_mod(5) = 9.0f;
    // Slots of earlier steps, past the stations too, are cleared.
    t.st.i_pix(1, 5) = 4;
    t.st.j_pix(3, 8) = 2;
    t.st.d_pix(4, 7) = 12.5f;
    search_model_grid(t.st, t.mg, path);
    const neighbours_seen seen = neighbours_of(t, 1);
    EXPECT_EQ(seen.pixels, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 2}, {6, 6}}));
    EXPECT_EQ(seen.d[0], 0.0f);
    EXPECT_TRUE(std::is_sorted(seen.d.begin(), seen.d.end()));
    EXPECT_EQ(t.st.a_mod(5), 0.0f);
    EXPECT_EQ(std::make_tuple(t.st.i_pix(1, 5), t.st.j_pix(3, 8), t.st.d_pix(4, 7)), std::make_tuple(0, 0, 0.0f));
  }
}

// (3, 3) sits on (2, 2) and (1, 1) is no candidate. A pixel at the same distance as the previous
// neighbour is accepted again, so slots 3 and 4 alternate (2, 2) and (3, 3) and never reach (6,
// 6).
TEST(ModelGrid, AnEarlierNeighbourReturnsAtAnEqualDistance) {
  obsmatch_tables t(small_extents{.model_ni = 9, .model_nj = 9});
  rising_model_grid(t, {{2, 2}, {3, 3}, {6, 6}});
  t.mg.m_lat(3, 3) = t.mg.m_lat(2, 2);  // same position as (2, 2)
  t.mg.m_lon(3, 3) = t.mg.m_lon(2, 2);
  t.st.a_lon(1) = 0.3f;
  t.st.a_lat(1) = -1.2f;
  t.st.nb_aws = 1;
  search_model_grid(t.st, t.mg, search_path::fast);
  const neighbours_seen seen = neighbours_of(t, 1);
  EXPECT_EQ(seen.pixels, (std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {2, 2}, {3, 3}}));
  EXPECT_EQ(seen.d, std::vector<float>(4, seen.d[0]));
}

TEST(ModelGrid, NoOtherCandidateInTheWindowIsReportedAndEndsTheRun) {
  // The failure ends the process, so it runs in a child: exit status 1, the record on stdout and
  // nothing on stderr.
  const child_result r = run_in_child([] {
    obsmatch_tables t(small_extents{.model_ni = 9, .model_nj = 9});
    // Station 1 is fine; station 2's nearest, (9, 9), has nothing within
    // five pixels but (9, 9) itself.
    rising_model_grid(t, {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {9, 9}, {3, 3}});
    t.st.a_name(1) = "fine";
    t.st.a_lon(1) = 0.3f;
    t.st.a_lat(1) = -1.2f;
    t.st.a_name(2) = "Lonely corner";
    // The station lies 0.01 rad past (9, 9) in both coordinates, so (9, 9) is its nearest
    // candidate.
    t.st.a_lon(2) = t.mg.m_lon(9, 9) + 0.01f;
    t.st.a_lat(2) = t.mg.m_lat(9, 9) + 0.01f;
    t.st.nb_aws = 2;
    search_model_grid(t.st, t.mg, search_path::fast);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, no_pixel_record("Lonely corner"));
}

// The single-station routines start from the distance the slot holds and
// check nothing; n <= 0 (and n != 1 for the statistics grid) does nothing.
TEST(ModelGrid, SingleStationRoutinesStartFromTheHeldDistance) {
  obsmatch_tables t(small_extents{.model_ni = 9, .model_nj = 9, .mask_ni = 9, .mask_nj = 9});
  rising_model_grid(t, {{1, 1}, {1, 2}, {2, 2}});
  for (int r = 1; r <= 9; ++r)
    for (int c = 1; c <= 9; ++c) {
      t.mk.m_lon_10km(r, c) = t.sg.s_lon(r, c) = t.mg.m_lon(r, c);
      t.mk.m_lat_10km(r, c) = t.sg.s_lat(r, c) = t.mg.m_lat(r, c);
      t.mk.m_glm_10km(r, c) = t.mk.m_msk_10km(r, c) = t.mg.m_msk(r, c);
      t.sg.s_glm(r, c) = t.sg.s_msk(r, c) = t.mg.m_msk(r, c);
    }
  t.st.a_lon(1) = 0.3f + 0.0001f;  // a little east of (1, 1)
  t.st.a_lat(1) = -1.2f;
  const float d11 = distance(t.mg.m_lon(1, 1), t.mg.m_lat(1, 1), t.st.a_lon(1), t.st.a_lat(1));
  const float d12 = distance(t.mg.m_lon(1, 2), t.mg.m_lat(1, 2), t.st.a_lon(1), t.st.a_lat(1));
  // Each routine is called as (tables, n, s) and fills neighbour n of station s. It replaces the
  // slot only with a candidate strictly closer than the distance already in d_pix(n, s).
  for (auto routine : {nearste_pixel_10km, nearste_pixel}) {
    station_table& st = t.st;
    st.d_pix(1, 1) = d11;  // (1, 1) itself is not strictly closer
    st.i_pix(1, 1) = st.j_pix(1, 1) = 0;
    routine(t, 1, 1);
    EXPECT_EQ(std::make_pair(st.i_pix(1, 1), st.j_pix(1, 1)), std::make_pair(0, 0));
    st.d_pix(1, 1) = 5000.0f;
    routine(t, 1, 1);
    EXPECT_EQ(std::make_pair(st.i_pix(1, 1), st.j_pix(1, 1)), std::make_pair(1, 1));
    // Starting from 5000, neighbour 2 lands on (1, 2) and not on (1, 1), which neighbour 1 holds,
    // even though d11 is less than d12.
    st.d_pix(2, 1) = 5000.0f;
    routine(t, 2, 1);
    EXPECT_EQ(std::make_pair(st.i_pix(2, 1), st.j_pix(2, 1)), std::make_pair(1, 2));
    EXPECT_EQ(st.d_pix(2, 1), d12);
    st.d_pix(1, 1) = 7.0f;
    // n = 0 leaves every slot as it is, so d_pix(1, 1) keeps 7.
    routine(t, 0, 1);
    EXPECT_EQ(st.d_pix(1, 1), 7.0f);
  }
  t.st.d_stat(1) = 5000.0f;
  // The statistics-grid routine acts only for n = 1; with n = 2, i_stat stays 0.
  nearste_pixel_s(t, 2, 1);
  EXPECT_EQ(t.st.i_stat(1), 0);
  nearste_pixel_s(t, 1, 1);
  EXPECT_EQ(std::make_pair(t.st.i_stat(1), t.st.j_stat(1)), std::make_pair(1, 1));
  EXPECT_EQ(t.st.d_stat(1), d11);
}

// Each station's value is the mean of its four neighbour values weighted by distance, where a
// neighbour at distance 0 weighs 1.0E7. The third case expects what weights 1/d give: 8 × 1e7 /
// (1e7 + 3 × 0.1).
TEST(Extrapol, InverseDistanceMeanOverTheFourNeighbours) {
  struct idw_case {
    const char* what;
    float f[4];
    float d[4];
    float expected;
    float tolerance;
  };
  const idw_case cases[] = {
      {"a constant field gives the constant", {2.5f, 2.5f, 2.5f, 2.5f}, {3.0f, 7.0f, 11.0f, 40.0f}, 2.5f, 0.0f},
      {"equal distances give the plain mean", {1.0f, 2.0f, 3.0f, 6.0f}, {5.0f, 5.0f, 5.0f, 5.0f}, 3.0f, 0.0f},
      {"a neighbour at distance 0 weighs 1.0E7", {8.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 10.0f, 10.0f},
       8.0f * (1.0f - 3.0e-8f), 5.0e-7f},
  };
  const int n = static_cast<int>(std::size(cases));
  // Station s reads xx at pixels (k, s) for k = 1..4. Slot 6 lies past nb_aws = 3.
  obsmatch_tables t(small_extents{.stations = 6, .model_ni = 4, .model_nj = n});
  for (int s = 1; s <= n; ++s)
    for (int k = 1; k <= 4; ++k) {
      t.mf.xx(k, s) = cases[s - 1].f[k - 1];
      t.st.i_pix(k, s) = k;
      t.st.j_pix(k, s) = s;
      t.st.d_pix(k, s) = cases[s - 1].d[k - 1];
    }
  t.st.nb_aws = n;
  t.mf.a_xx(6) = 4.0f;
  extrapol(t.st, t.mf.xx, t.mf.a_xx);
  for (int s = 1; s <= n; ++s) {
    SCOPED_TRACE(cases[s - 1].what);
    EXPECT_NEAR(t.mf.a_xx(s), cases[s - 1].expected, cases[s - 1].tolerance);
  }
  EXPECT_EQ(t.mf.a_xx(6), 0.0f);  // past the stations
}

// The whole step on a constants file of 4 x 3 pixels: every pixel a
// candidate except (4, 3); XX and YY interpolated to the station.
TEST(ModelGrid, ReadsTheConstantsFile) {
  // Longitude grows with x here, and ICE 101 at (4, 3) is reset to 0, so the station's nearest
  // pixel is no candidate.
  scratch_dir dir;
  std::vector<float> lon, lat, sol, sh, ice;
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 4; ++x) {
      lon.push_back(10.0f + 0.1f * x);
      lat.push_back(-75.0f + 0.1f * y);
      sol.push_back(1.0f);
      sh.push_back(10.0f * (10 * x + y));
      ice.push_back(x == 4 && y == 3 ? 101.0f : 90.0f);
    }
  write_fixture_vars(dir.file("HIRcst_AN11km_498x386.cdf"), {{"y", 3}, {"x", 4}},
                     {{"LON", {"y", "x"}, lon},
                      {"LAT", {"y", "x"}, lat},
                      {"SOL", {"y", "x"}, sol},
                      {"SH", {"y", "x"}, sh},
                      {"ICE", {"y", "x"}, ice},
                      {"XX", {"x"}, {100.0f, 200.0f, 300.0f, 400.0f}},
                      {"YY", {"y"}, {-50.0f, -60.0f, -70.0f}}});
  const child_result r = testing::run_in_dir(dir.path(), [&] {
    obsmatch_tables t(small_extents{.model_ni = 4, .model_nj = 3});
    t.st.a_lon(1) = to_radians(10.41f);  // nearest (4, 3), which is no candidate
    t.st.a_lat(1) = to_radians(-74.69f);
    t.st.nb_aws = 1;
    t.mf.fnamnc = "Tavrek_mask.nc";  // as the selection leaves it
    // The step prints the file name, reads and derives the grid, searches, and interpolates XX and
    // YY. It leaves fnamnc as the selection set it.
    model_grid_step(t);
    std::printf("%s|", std::string(t.mf.fnamnc.trimmed()).c_str());
    for (int n = 1; n <= neighbours; ++n) std::printf("%d %d %.2f|", t.st.i_pix(n, 1), t.st.j_pix(n, 1), t.st.d_pix(n, 1));
    std::printf("%.2f %.2f %.1f\n", t.mf.a_xx(1), t.mf.a_yy(1), t.mg.m_sh(4, 2));
  });
  EXPECT_EQ(r.status, 0) << r.err;
  // a_yy comes from neighbours on rows 3, 3, 3, 2, which hold YY -70, -70, -70, -60. Weighting
  // them by 1/3.41, 1/6.26, 1/9.17 and 1/12.23 gives -68.73. m_sh(4, 2) is 10 × 42 / 10 = 42.0.
  EXPECT_EQ(r.out, " HIRcst_AN11km_498x386.cdf\nTavrek_mask.nc|3 3 3.41|2 3 6.26|1 3 9.17|4 2 12.23|253.97 -68.73 42.0\n");
}

}  // namespace
}  // namespace obsmatch
