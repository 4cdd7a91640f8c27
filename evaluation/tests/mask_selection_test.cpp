#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "angles.hpp"
#include "child_process.hpp"
#include "distance.hpp"
#include "grid_fixture.hpp"
#include "mask_selection.hpp"
#include "netcdf_fixture.hpp"
#include "output_files_support.hpp"
#include "phases.hpp"
#include "text_file.hpp"

namespace obsmatch {
namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

std::string read_file(const std::string& path) {
  std::ostringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

// A value of its own in every slot of a per-station field.
template <class T>
void mark_slots(station_array<T>& f) {
  for (int s = 1; s <= f.capacity(); ++s) {
    if constexpr (std::is_arithmetic_v<T>)
      f(s) = static_cast<T>(100 + s);
    else
      f(s) = std::to_string(100 + s);
  }
}
template <class T>
void mark_slots(neighbour_array<T>&) {}  // the search fills the neighbour slots

// Whether slots 1..stations of two per-station fields hold the same values.
template <class T>
bool same_slots(const station_array<T>& a, const station_array<T>& b, int stations) {
  for (int s = 1; s <= stations; ++s)
    if (!(a(s) == b(s))) return false;
  return true;
}
template <class T>
bool same_slots(const neighbour_array<T>& a, const neighbour_array<T>& b, int stations) {
  for (int s = 1; s <= stations; ++s)
    for (int n = 1; n <= neighbours; ++n)
      if (!(a(n, s) == b(n, s))) return false;
  return true;
}

TEST(MaskGrid, LongitudeRangePoleRuleAndCandidates) {
  struct pixel_case {
    const char* what;
    float lon_in, lat_in, glm;
    float lon_out_deg;
    bool candidate;
  };
  const pixel_case cases[] = {
      {"GLM 1 is a candidate", 10.0f, -80.0f, 1.0f, 10.0f, true},
      {"GLM 2 is not", 10.0f, -80.0f, 2.0f, 10.0f, false},
      {"GLM 0.5 is not", 10.0f, -80.0f, 0.5f, 10.0f, false},
      {"GLM 2 at -89.5 is", 10.0f, -89.5f, 2.0f, 10.0f, true},
      {"GLM 0.5 at -89.5 is", 10.0f, -89.5f, 0.5f, 10.0f, true},
      {"GLM 0 below -89.5 is", 10.0f, -89.9f, 0.0f, 10.0f, true},
      {"GLM 0.5 at -89.4 is not", 10.0f, -89.4f, 0.5f, 10.0f, false},
      {"NaN latitude takes the GLM test", 10.0f, nan, 1.0f, 10.0f, true},
      {"-190 becomes 170", -190.0f, -80.0f, 1.0f, 170.0f, true},
      {"190 becomes -170", 190.0f, -80.0f, 1.0f, -170.0f, true},
      {"-540 becomes -180", -540.0f, -80.0f, 1.0f, -180.0f, true},
      {"540 becomes 180", 540.0f, -80.0f, 1.0f, 180.0f, true},
  };
  const int n = static_cast<int>(std::size(cases));
  mask_grid mk(n, 1);
  for (int i = 1; i <= n; ++i) {
    const auto& c = cases[i - 1];
    mk.m_lon_10km(i, 1) = c.lon_in;
    mk.m_lat_10km(i, 1) = c.lat_in;
    mk.m_glm_10km(i, 1) = mk.m_glm2_10km(i, 1) = c.glm;
  }
  derive_mask_grid(mk);
  for (int i = 1; i <= n; ++i) {
    const auto& c = cases[i - 1];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mask_search_grid(mk).is_candidate(i, 1), c.candidate);
    EXPECT_EQ(mk.m_lon_10km(i, 1), c.lon_out_deg * 3.141592f / 180.0f);
    if (c.lat_in <= -89.5f) {
      EXPECT_EQ(mk.m_glm2_10km(i, 1), 1.0f);
    }
  }
}

// The latitude of a pixel due north of a station at (lon, lat) whose
// single-precision distance is exactly `km`; NaN when no float gives it.
// Near the equator consecutive latitudes change the distance by less than
// one step of a float near 20, so such a latitude exists.
float latitude_at_exactly(float lon, float lat, float km) {
  float p = lat + km / earth_radius_km;
  for (int step = 0; step < 200; ++step) {
    const float d = distance(lon, p, lon, lat);
    if (d == km) return p;
    p = std::nextafter(p, d < km ? 1.0f : -1.0f);
  }
  return nan;
}

// One station per pixel of a 1 x n grid, far enough from the others that
// its own pixel is its nearest; `offset_km` places the pixel north of it.
struct selection_case {
  const char* what;
  float offset_km;  // NaN: the pixel is no candidate
  bool exact;       // offset reached exactly in single precision
  bool kept;
};

TEST(MaskSelection, StrictlyCloserThanTwentyKilometres) {
  const selection_case cases[] = {
      {"exactly 20.0 km is dropped", 20.0f, true, false},
      {"19.99 km is kept", 19.99f, false, true},
      {"on the pixel: distance 0, kept", 0.0f, true, true},
      {"no candidate within 5000 km: dropped", nan, false, false},
  };
  const int n = static_cast<int>(std::size(cases));
  for (search_path path : {search_path::plain, search_path::fast}) {
    obsmatch_tables t(small_extents{.mask_ni = n});
    for (int k = 1; k <= n; ++k) {
      const auto& c = cases[k - 1];
      const float lon = -2.5f + 1.7f * static_cast<float>(k - 1), lat = k == n ? 1.2f : 0.0f;
      t.st.a_name(k) = c.what;
      t.st.a_lon(k) = lon;
      t.st.a_lat(k) = lat;
      t.mk.m_lon_10km(k, 1) = lon;
      const bool candidate = !std::isnan(c.offset_km);
      t.mk.m_lat_10km(k, 1) = !candidate ? 0.0f : c.exact ? latitude_at_exactly(lon, lat, c.offset_km)
                                                           : lat + c.offset_km / earth_radius_km;
      ASSERT_FALSE(std::isnan(t.mk.m_lat_10km(k, 1))) << c.what;
      t.mk.m_glm_10km(k, 1) = 1.0f;
      t.mk.m_msk_10km(k, 1) = 1.0f;
    }
    t.mk.m_glm_10km(n, 1) = 0.0f;  // the last pixel is no candidate
    t.st.nb_aws = n;
    search_mask_grid(t.st, t.mk, path);
    EXPECT_EQ(t.st.d_pix(1, 1), 20.0f);
    EXPECT_LT(t.st.d_pix(1, 2), 20.0f);
    EXPECT_GT(t.st.d_pix(1, 2), 19.98f);
    ::testing::internal::CaptureStdout();
    keep_selected_stations(t.st, t.files.run_log.get());
    ::testing::internal::GetCapturedStdout();
    std::vector<std::string> kept;
    for (int k = 1; k <= t.st.nb_aws; ++k) kept.emplace_back(t.st.a_name(k).trimmed());
    std::vector<std::string> expected;
    for (const auto& c : cases)
      if (c.kept) expected.emplace_back(c.what);
    EXPECT_EQ(kept, expected);
  }
}

TEST(MaskSelection, CompactionKeepsOrderAndWritesEveryIndexAfterTheSearch) {
  scratch_dir dir;
  obsmatch_tables t(small_extents{.stations = 7});
  station_table& st = t.st;
  const float distances[] = {3.0f, 25.0f, 19.0f, 5000.0f, 0.0f};
  for (int k = 1; k <= 5; ++k) {
    st.a_name(k) = "station " + std::to_string(k);
    st.a_lat(k) = -0.1f * k;
    st.a_lon(k) = 0.2f * k;
    st.a_sh(k) = 100.0f * k;
    st.a_obs(k) = 1000.0f * k;
    st.a_yr1(k) = 1990 + k;
    st.a_mm1(k) = k;
    st.a_dd1(k) = 1;
    st.a_yr2(k) = 2000 + k;
    st.a_mm2(k) = k + 6;
    st.a_dd2(k) = 31;
    st.a_dj1(k) = 10 * k;
    st.a_dj2(k) = 20 * k;
    st.shelf_flag(k) = k % 2 ? 1 : -1;
    st.d_pix(1, k) = distances[k - 1];
    st.i_pix(1, k) = k;
  }
  st.a_obs(7) = 2500.0f;  // a slot past the stations is divided as well
  st.nb_aws = 5;
  // The fields that do not move (the table's list) keep every slot.
  int moving_fields = 0;
  for_each_station_field([&](auto field, on_compaction what) {
    if (what == on_compaction::not_filled) mark_slots(st.*field);
    if (what == on_compaction::moves) ++moving_fields;
  });
  const station_table before = st;
  t.files.run_log = std::make_unique<text_file>(dir.file("nbsta.dat"), text_file::disposition::replace);

  ::testing::internal::CaptureStdout();
  keep_selected_stations(t.st, t.files.run_log.get());
  const std::string out = ::testing::internal::GetCapturedStdout();
  t.files.run_log->close();

  EXPECT_EQ(out,
            "           1\n           2\n           3\n           4\n           5\n"
            " nb_aws apres selec           3\n");
  EXPECT_EQ(read_file(dir.file("nbsta.dat")), " nb_aws apres selec           3\n");
  ASSERT_EQ(st.nb_aws, 3);
  const int former[] = {1, 3, 5};
  for (int k = 1; k <= 3; ++k) {
    const int f = former[k - 1];
    SCOPED_TRACE(f);
    EXPECT_EQ(st.a_name(k).trimmed(), "station " + std::to_string(f));
    EXPECT_EQ(st.a_lat(k), -0.1f * f);
    EXPECT_EQ(st.a_lon(k), 0.2f * f);
    EXPECT_EQ(st.a_sh(k), 100.0f * f);
    EXPECT_EQ(st.a_obs(k), 1000.0f * f / 1000.0f);
    EXPECT_EQ(std::vector<int>({st.a_yr1(k), st.a_mm1(k), st.a_dd1(k), st.a_yr2(k), st.a_mm2(k), st.a_dd2(k)}),
              std::vector<int>({1990 + f, f, 1, 2000 + f, f + 6, 31}));
    EXPECT_EQ(st.a_dj1(k), 10 * f);
    EXPECT_EQ(st.a_dj2(k), 20 * f);
    EXPECT_EQ(st.shelf_flag(k), f % 2 ? 1 : -1);
  }
  // The neighbour slots are not moved.
  EXPECT_EQ(st.d_pix(1, 2), 25.0f);
  EXPECT_EQ(st.i_pix(1, 3), 3);
  EXPECT_EQ(st.a_obs(7), 2.5f);
  // Nor is any other field the list does not move; the ones it moves are
  // the 14 checked one by one above.
  int listed = 0;
  for_each_station_field([&](auto field, on_compaction what) {
    ++listed;
    if (what != on_compaction::moves) {
      EXPECT_TRUE(same_slots(st.*field, before.*field, 7)) << "field " << listed;
    }
  });
  EXPECT_EQ(moving_fields, 14);
}

TEST(MaskSelection, NoStationStillWritesTheCount) {
  obsmatch_tables t(small_extents{.mask_ni = 2, .mask_nj = 2});
  ::testing::internal::CaptureStdout();
  search_mask_grid(t.st, t.mk, search_path::fast);
  keep_selected_stations(t.st, t.files.run_log.get());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " nb_aws apres selec           0\n");
}

// The whole step on a mask file: 3 x 2 pixels, one with GLM 1 at 60 S,
// 10 E (written as 370 E), one pole pixel, the others GLM 0.
TEST(MaskSelection, SelectsFromTheMaskFile) {
  scratch_dir dir;
  const std::vector<float> lon = {370.0f, 50.0f, 90.0f, 130.0f, 0.0f, 170.0f};
  const std::vector<float> lat = {-60.0f, -60.0f, -60.0f, -60.0f, -89.5f, -60.0f};
  const std::vector<float> glm = {1.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f};
  testing::write_mask_file(dir, 3, 2, lon, lat, glm);
  const child_result r = testing::run_in_dir(dir.path(), [&] {
    obsmatch_tables t(small_extents{.mask_ni = 3, .mask_nj = 2});
    const float places[][2] = {{10.05f, -60.0f}, {90.0f, -60.0f}, {0.0f, -89.4f}};
    for (int k = 1; k <= 3; ++k) {
      t.st.a_name(k) = "s" + std::to_string(k);
      t.st.a_lon(k) = to_radians(places[k - 1][0]);
      t.st.a_lat(k) = to_radians(places[k - 1][1]);
    }
    t.st.nb_aws = 3;
    t.mf.fnamnc = "Tavrek_mask.nc";  // as the run sets it
    select_on_mask_grid(t);
    std::printf("%s|%d|%s %s|%d %d|%d %d|%.3f\n", std::string(t.mf.fnamnc.trimmed()).c_str(), t.st.nb_aws,
                std::string(t.st.a_name(1).trimmed()).c_str(), std::string(t.st.a_name(2).trimmed()).c_str(),
                t.st.i_pix(1, 1), t.st.j_pix(1, 1), t.st.i_pix(1, 3), t.st.j_pix(1, 3), t.st.d_pix(1, 1));
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "           1\n           2\n           3\n nb_aws apres selec           2\n"
            "Tavrek_mask.nc|2|s1 s3|1 1|2 2|2.780\n");
}

}  // namespace
}  // namespace obsmatch
