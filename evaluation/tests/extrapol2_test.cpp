/*
 * Checks the model value, day count and printed line that extrapol2 gives each station, against a
 * tiny daily cube and a model grid filled here. Cube values are set per pixel and the same on
 * every day and year. So each station's expected a_mod follows from its four neighbour distances
 * and its day count alone. Standard output is captured and split into lines, so each station's
 * line is compared in full.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cube_fixture.hpp"
#include "daily_cube.hpp"
#include "period_sums.hpp"
#include "phases.hpp"

namespace obsmatch {
namespace {

// Every day of pixel (x, y) holds x + 3 (y - 1): 1 to 6.
void fill_constant_days(daily_cube& cube) {
  // Every day and year plane gets the same value. A station's result therefore scales only with
  // its day count, and its weighting shows through unchanged.
  for (int yi = 1; yi <= cube_years; ++yi)
    for (int d = 1; d <= day_planes; ++d)
      for (int y = 1; y <= tiny_nj; ++y)
        for (int x = 1; x <= tiny_ni; ++x) cube(x, y, d, yi) = static_cast<float>(x + tiny_ni * (y - 1));
}

// One of a station's four neighbours: its pixel indices and its distance in km, copied into i_pix,
// j_pix and d_pix.
struct neighbour {
  int x, y;
  float km;
};

// Inputs for one station, then what extrapol2 is expected to give: a_ndays, a_mod and the exact
// printed line.
struct station_case {
  const char* name;
  period when;
  neighbour n[4];
  float a_sh, a_obs;
  int ndays;
  float a_mod;
  const char* line;
};

// Only output written between CaptureStdout and GetCapturedStdout is collected. Each newline-ended
// line becomes one element.
std::vector<std::string> run_extrapol2(obsmatch_tables& t, const daily_cube& cube) {
  testing::internal::CaptureStdout();
  extrapol2(t.st, t.mg.m_sh, cube);
  std::vector<std::string> lines;
  std::istringstream out(testing::internal::GetCapturedStdout());
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

// SPAN traced: its four neighbours hold 1, 2, 3 and 4 at equal distances, so 2.5 a day; 2.5 × 762
// = 1905, and divided by 3 years that is 635. NO DAY ends on a day before it starts in the same
// year, so it gets 0 days and an a_mod of 0.
TEST(Extrapol2, ModelValuesAndProgressLines) {
  const station_case cases[] = {
      {"DOME", {1990, 1, 1990, 1}, {{1, 1, 10.0f}, {2, 1, 10.0f}, {3, 1, 10.0f}, {1, 2, 10.0f}}, 3233.5f, 0.05f, 1, 2.5f,
       "   1                DOME 1     1     1     1   10.00 3233.50   32.10    0.05    2.50"},
      // Distance 0: its weight 1.0E7 all but decides the value. A name longer
      // than 20 characters is cut; an elevation too wide shows asterisks.
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", {1990, 1, 1990, 1}, {{3, 2, 0.0f}, {1, 1, 5.0f}, {2, 1, 5.0f}, {3, 1, 5.0f}},
       123456.0f, -0.1f, 1, 6.0f,
       "   2ABCDEFGHIJKLMNOPQRST 1     3     2     1    0.00********  192.60   -0.10    6.00"},
      {"NO DAY", {1990, 274, 1990, 90}, {{1, 1, 10.0f}, {2, 1, 10.0f}, {3, 1, 10.0f}, {1, 2, 10.0f}}, 100.0f,
       -12345.678f, 0, 0.0f,
       "   3              NO DAY 1     1     1     0   10.00  100.00   32.10********    0.00"},
      // Three calendar years: 762 days, each sum divided by 3.
      {"SPAN", {1991, 60, 1993, 90}, {{1, 1, 2.0f}, {2, 1, 2.0f}, {3, 1, 2.0f}, {1, 2, 2.0f}}, 0.0f, 0.5f, 762, 635.0f,
       "   4                SPAN 1     1     1   762    2.00    0.00   32.10    0.50  635.00"},
  };
  obsmatch_tables t(cube_extents);
  daily_cube cube(tiny_ni, tiny_nj);
  fill_constant_days(cube);
  // m_sh(x, y) = 32.1·x·y. The printed 192.60 for the second station is 32.1·3·2, at its first
  // neighbour (3, 2).
  for (int y = 1; y <= tiny_nj; ++y)
    for (int x = 1; x <= tiny_ni; ++x) t.mg.m_sh(x, y) = 32.1f * static_cast<float>(x * y);
  station_table& st = t.st;
  st.nb_aws = static_cast<int>(std::size(cases));
  for (int s = 1; s <= st.nb_aws; ++s) {
    const station_case& c = cases[s - 1];
    st.a_name(s) = c.name;
    st.a_yr1(s) = c.when.yr1;
    st.a_dj1(s) = c.when.dj1;
    st.a_yr2(s) = c.when.yr2;
    st.a_dj2(s) = c.when.dj2;
    for (int n = 1; n <= neighbours; ++n) {
      st.i_pix(n, s) = c.n[n - 1].x;
      st.j_pix(n, s) = c.n[n - 1].y;
      st.d_pix(n, s) = c.n[n - 1].km;
    }
    st.a_sh(s) = c.a_sh;
    st.a_obs(s) = c.a_obs;
  }
  st.a_mod(st.nb_aws + 1) = -7.0f;  // beyond nb_aws: left alone

  const std::vector<std::string> lines = run_extrapol2(t, cube);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (int s = 1; s <= st.nb_aws; ++s) {
    const station_case& c = cases[s - 1];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(st.a_ndays(s), c.ndays);
    EXPECT_NEAR(st.a_mod(s), c.a_mod, 1.0e-5f);
    EXPECT_EQ(lines[static_cast<std::size_t>(s - 1)], c.line);
    // Every line is a fixed 84 characters wide, whether fields overflow into asterisks or the name
    // is cut.
    EXPECT_EQ(lines[static_cast<std::size_t>(s - 1)].size(), 84u);
  }
  // DOME traced: 1, 2, 3 and 4 at equal 10 km distances average to exactly 2.5.
  EXPECT_EQ(st.a_mod(1), 2.5f);  // equal distances: the plain mean
  EXPECT_EQ(st.a_mod(st.nb_aws + 1), -7.0f);
}

// With no station put in the tables, extrapol2 prints nothing at all.
TEST(Extrapol2, NoStationNoLine) {
  obsmatch_tables t(cube_extents);
  daily_cube cube(tiny_ni, tiny_nj);
  EXPECT_TRUE(run_extrapol2(t, cube).empty());
}

}  // namespace
}  // namespace obsmatch
