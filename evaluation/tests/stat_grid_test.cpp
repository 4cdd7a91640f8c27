/*
 * Tests the statistics grid. `derive_stat_grid` turns GLM into a candidate mask and degrees into
 * radians. `search_stat_grid` gives each station its nearest candidate pixel on both search paths.
 * A station with no pixel ends the run with a record. `stat_grid_def` reads a mask file and then
 * runs the search.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "angles.hpp"
#include "child_process.hpp"
#include "distance.hpp"
#include "grid_fixture.hpp"
#include "netcdf_fixture.hpp"
#include "output_files_support.hpp"
#include "phases.hpp"
#include "stat_grid.hpp"

namespace obsmatch {
namespace {

using testing::no_pixel_record;

const float nan = std::numeric_limits<float>::quiet_NaN();

TEST(StatGrid, GlmOfAtLeastOneMakesACandidate) {
  struct glm_case {
    float glm;
    bool candidate;
  };
  // GLM exactly 1 is a candidate, 0.999 is not, and NaN is not, since every comparison with NaN is
  // false.
  const glm_case cases[] = {{2.0f, true}, {1.0f, true}, {0.999f, false}, {0.0f, false}, {nan, false}};
  const int n = static_cast<int>(std::size(cases));
  stat_grid sg(n, 1);
  for (int i = 1; i <= n; ++i) sg.s_glm(i, 1) = cases[i - 1].glm;
  derive_stat_grid(sg);
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE(cases[i - 1].glm);
    EXPECT_EQ(sg.s_msk(i, 1), cases[i - 1].candidate ? 1.0f : 0.0f);
    // The search grid's candidate test must agree with `s_msk`.
    EXPECT_EQ(stat_search_grid(sg).is_candidate(i, 1), cases[i - 1].candidate);
  }
}

TEST(StatGrid, LongitudesKeepTheFilesRange) {
  stat_grid sg(2, 1);
  // 350 and -10 are the same meridian; 350 stays unwrapped, as 350 × 3.141592/180 ≈ 6.1086 rad.
  sg.s_lon(1, 1) = 350.0f;
  sg.s_lon(2, 1) = -10.0f;
  sg.s_lat(1, 1) = sg.s_lat(2, 1) = -70.0f;
  derive_stat_grid(sg);
  EXPECT_NEAR(sg.s_lon(1, 1), 6.1086, 1.0e-4);
  const float station_lon = to_radians(-9.5f), station_lat = to_radians(-70.2f);
  // Distances from both forms agree, so keeping the file's range does not move a station's nearest
  // pixel.
  EXPECT_NEAR(distance(sg.s_lon(1, 1), sg.s_lat(1, 1), station_lon, station_lat),
              distance(sg.s_lon(2, 1), sg.s_lat(2, 1), station_lon, station_lat), 0.01);
}

// A 4 x 3 grid on 1/100 rad steps around (0.5, -1.2); station s placed
// on pixel (s, s) shifted a little east.
obsmatch_tables stations_on_a_small_grid(int stations) {
  obsmatch_tables t(small_extents{.mask_ni = 4, .mask_nj = 3});
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) {
      // Longitude follows the column j and latitude the row i, in steps of 0.01 rad, so pixel (s,
      // s) has its own position.
      t.sg.s_lon(i, j) = 0.5f + 0.01f * static_cast<float>(j);
      t.sg.s_lat(i, j) = -1.2f + 0.01f * static_cast<float>(i);
      t.sg.s_glm(i, j) = 1.0f;
      t.sg.s_msk(i, j) = 1.0f;
    }
  for (int s = 1; s <= stations; ++s) {
    t.st.a_name(s) = "station " + std::to_string(s);
    // 0.001 rad east of pixel (s, s) is closer to it than to any neighbour 0.01 away.
    t.st.a_lon(s) = t.sg.s_lon(s, s) + 0.001f;
    t.st.a_lat(s) = t.sg.s_lat(s, s);
  }
  t.st.nb_aws = stations;
  return t;
}

TEST(StatGrid, EachStationGetsItsNearestPixel) {
  // Both search paths must pick the same pixel and give the exact same distance.
  for (search_path path : {search_path::plain, search_path::fast}) {
    obsmatch_tables t = stations_on_a_small_grid(3);
    search_stat_grid(t.st, t.sg, path);
    for (int s = 1; s <= 3; ++s) {
      EXPECT_EQ(t.st.i_stat(s), s);
      EXPECT_EQ(t.st.j_stat(s), s);
      EXPECT_EQ(t.st.d_stat(s), distance(t.sg.s_lon(s, s), t.sg.s_lat(s, s), t.st.a_lon(s), t.st.a_lat(s)));
    }
  }
}

TEST(StatGrid, AStationWithoutPixelIsReportedAndEndsTheRun) {
  struct failure_case {
    const char* what;
    float lon, lat;  // of station 2
  };
  const failure_case cases[] = {
      {"only pixels with GLM below 1 within 5000 km", 0.5f, 1.2f},
      {"position not a number", nan, -1.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const child_result r = run_in_child([&] {
      obsmatch_tables t = stations_on_a_small_grid(3);
      t.st.a_name(2) = "Dome far north";
      t.st.a_lon(2) = c.lon;
      t.st.a_lat(2) = c.lat;
      t.sg.s_glm(4, 1) = 0.999f;  // a pixel that is no candidate near station 2
      search_stat_grid(t.st, t.sg, search_path::fast);
    });
    // The failure goes to standard output only: a " error stat grid" line and then a record naming
    // the station, with status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " error stat grid\n" + no_pixel_record("Dome far north"));
  }
}

TEST(StatGrid, ReadsTheMaskFile) {
  scratch_dir dir;
  const std::vector<float> lon = {350.0f, 0.0f, 10.0f, 350.0f, 0.0f, 10.0f};
  const std::vector<float> lat = {-70.0f, -70.0f, -70.0f, -71.0f, -71.0f, -71.0f};
  // Only (1,1), with GLM 3, and (3,2), with GLM 1, are candidates in this 3 x 2 grid.
  const std::vector<float> glm = {3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  testing::write_mask_file(dir, 3, 2, lon, lat, glm);
  const child_result r = testing::run_in_dir(dir.path(), [&] {
    obsmatch_tables t(small_extents{.mask_ni = 3, .mask_nj = 2});
    t.st.a_lon(1) = to_radians(-9.0f);
    t.st.a_lat(1) = to_radians(-70.0f);
    t.st.a_lon(2) = to_radians(9.0f);
    t.st.a_lat(2) = to_radians(-70.0f);
    t.st.nb_aws = 2;
    stat_grid_def(t);
    std::printf("%d %d %.2f|%d %d %.2f|%.4f\n", t.st.i_stat(1), t.st.j_stat(1), t.st.d_stat(1), t.st.i_stat(2),
                t.st.j_stat(2), t.st.d_stat(2), t.sg.s_lon(1, 1));
  });
  EXPECT_EQ(r.status, 0) << r.err;
  // Station 1 at (-9, -70) takes (1,1) at 350/-70, distance 38.03. Station 2 at (9, -70) skips the
  // non-candidates and takes (3,2) at 10/-71, distance 117.22. Then 350° becomes 6.1087 rad.
  EXPECT_EQ(r.out, " Tavrek_mask.nc\n1 1 38.03|3 2 117.22|6.1087\n");
}

}  // namespace
}  // namespace obsmatch
