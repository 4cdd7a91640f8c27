#include <gtest/gtest.h>

#include "phases.hpp"
#include "reader_fixture.hpp"

namespace obsmatch {
namespace {

using testing_support::neighbourhood_n;

TEST(PrepareDatesAndAngles, DaysOfTheYearAndRadians) {
  obsmatch_tables t(small_extents{.stations = 4, .bedmap_n = neighbourhood_n});
  station_table& st = t.st;
  st.nb_aws = 2;
  st.nb_outside = 5;
  // Station 1: March 1988 to April 1990 (end day 30); station 2: an end
  // month of 13 keeps the day 31 and reaches the walk's limit.
  const int dates[2][6] = {{1988, 3, 1, 1990, 4, 30}, {1987, 1, 1, 2000, 13, 31}};
  const float lons[4] = {190.0f, -540.0f, 540.0f, 0.0f};  // slot 3: a dropped record's value
  const float lats[4] = {-75.0f, -90.0f, 45.0f, 0.0f};
  for (int i = 1; i <= 4; ++i) {
    if (i <= 2) {
      st.a_yr1(i) = dates[i - 1][0], st.a_mm1(i) = dates[i - 1][1], st.a_dd1(i) = dates[i - 1][2];
      st.a_yr2(i) = dates[i - 1][3], st.a_mm2(i) = dates[i - 1][4], st.a_dd2(i) = dates[i - 1][5];
    }
    st.a_lon(i) = lons[i - 1];
    st.a_lat(i) = lats[i - 1];
  }
  prepare_dates_and_angles(t.st);

  EXPECT_EQ(st.nb_outside, 0);
  EXPECT_EQ(st.a_dj1(1), 61);
  EXPECT_EQ(st.a_dj2(1), 120);
  EXPECT_EQ(st.a_dj1(2), 1);
  EXPECT_EQ(st.a_dj2(2), 366);
  EXPECT_EQ(st.a_dj1(3), 0);  // slots past nb_aws get no dates
  const float expected_lon_deg[4] = {-170.0f, -180.0f, 540.0f, 0.0f};  // slot 3 is not brought into range
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(st.a_lon(k), expected_lon_deg[k - 1] * 3.141592f / 180.0f) << k;
    EXPECT_EQ(st.a_lat(k), lats[k - 1] * 3.141592f / 180.0f) << k;
  }
}

}  // namespace
}  // namespace obsmatch
