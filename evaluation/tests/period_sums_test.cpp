#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "calendar.hpp"
#include "daily_cube.hpp"
#include "period_sums.hpp"

namespace obsmatch {
namespace {

// Marks plane 366 of a year of 365 days, so a sum shows whether it read it.
constexpr float unused_day_marker = 1000.0f;

// A 2 x 1 cube of 1.0 per day, the marker on the planes 366 of 365-day years.
void fill_counting_cube(daily_cube& cube) {
  for (int yi = 1; yi <= cube_years; ++yi) {
    const int year = first_cube_year + yi - 1;
    for (int d = 1; d <= day_planes; ++d)
      for (float& v : cube.plane(d, yi)) v = d == 366 && leap(year) == 0 ? unused_day_marker : 1.0f;
  }
}

TEST(PeriodSums, DaysOfThePeriod) {
  daily_cube cube(2, 1);
  fill_counting_cube(cube);
  struct period_case {
    const char* name;
    period when;
    int days;
    float sum;    // before the division
    float value;  // after it
  };
  const period_case cases[] = {
      {"one year, no division", {1990, 1, 1990, 365}, 365, 365.0f, 365.0f},
      {"end before start in one year", {1990, 274, 1990, 90}, 0, 0.0f, 0.0f},
      {"three-year span", {1991, 60, 1993, 90}, 762, 762.0f, 254.0f},
      {"start on day 366 of a leap year", {1988, 366, 1989, 31}, 32, 32.0f, 16.0f},
      {"start on day 366 of a 365-day year", {1989, 366, 1990, 31}, 31, 31.0f, 15.5f},
      {"end on day 366 of a 365-day year", {1989, 1, 1989, 366}, 366, 365.0f + unused_day_marker, 1365.0f},
      {"end on day 366 of 365-day year, two years", {1988, 1, 1989, 366}, 732, 731.0f + unused_day_marker, 865.5f},
      {"end on day 366 of a leap year", {1987, 335, 1988, 366}, 397, 397.0f, 198.5f},
      {"single day 366 of a 365-day year", {1987, 366, 1987, 366}, 1, unused_day_marker, unused_day_marker},
      {"the whole cube", {1987, 1, 2015, 366}, 10593, 10592.0f + unused_day_marker, 11592.0f / 29.0f},
  };
  std::vector<period_request> requests;
  for (const auto& c : cases) requests.push_back({2, 1, c.when});
  const std::vector<float> sums = period_sums(cube, requests);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const period_case& c = cases[k];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(period_days(c.when), c.days);
    EXPECT_EQ(period_sum(cube, 2, 1, c.when), c.sum);
    EXPECT_EQ(sums[k], c.sum);
    EXPECT_EQ(period_value(c.sum, c.when), c.value);
  }
}

// The walk over the cube adds the same values in the same order as the
// sum station by station, so the two agree to the last bit, whatever the
// rounding of the values.
TEST(PeriodSums, CubeWalkEqualsTheReferenceBitForBit) {
  constexpr int ni = 5;
  constexpr int nj = 4;
  daily_cube cube(ni, nj);
  std::mt19937 rng(20240917);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-8, 6);
  for (int yi = 1; yi <= cube_years; ++yi)
    for (int d = 1; d <= day_planes; ++d)
      for (float& v : cube.plane(d, yi)) v = std::ldexp(mantissa(rng), exponent(rng));

  std::uniform_int_distribution<int> year(first_cube_year, last_cube_year);
  std::uniform_int_distribution<int> day(1, day_planes);
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<int> px(1, ni);
  std::uniform_int_distribution<int> py(1, nj);
  // Edge days come up often: the first, the last of a short year, 366.
  auto some_day = [&] {
    const int edges[] = {1, 365, 366};
    const int k = pick(rng);
    return k < 3 ? edges[k] : day(rng);
  };
  std::vector<period_request> requests;
  for (int k = 0; k < 3000; ++k) {
    int y1 = year(rng);
    int y2 = year(rng);
    if (y2 < y1) std::swap(y1, y2);
    if (k % 4 == 0) y2 = y1;  // many one-year periods, some with D2 < D1
    requests.push_back({px(rng), py(rng), {y1, some_day(), y2, some_day()}});
  }
  int empty = 0;
  for (const period_request& r : requests)
    if (period_days(r.when) == 0) ++empty;
  EXPECT_GT(empty, 0);

  // Every number of threads, also more threads than requests.
  const std::span<const period_request> all(requests);
  struct threads_case {
    unsigned threads;
    std::span<const period_request> requests;
  };
  const threads_case cases[] = {{1, all}, {2, all}, {3, all}, {8, all}, {7, all.first(3)}};
  for (const auto& c : cases) {
    const std::vector<float> sums = period_sums(cube, c.requests, c.threads);
    ASSERT_EQ(sums.size(), c.requests.size());
    for (std::size_t k = 0; k < c.requests.size(); ++k) {
      const period_request& r = c.requests[k];
      const float reference = period_sum(cube, r.x, r.y, r.when);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(sums[k]), std::bit_cast<std::uint32_t>(reference))
          << c.threads << " threads: " << r.when.yr1 << "/" << r.when.dj1 << " to " << r.when.yr2 << "/"
          << r.when.dj2 << " at " << r.x << "," << r.y;
    }
  }
}

}  // namespace
}  // namespace obsmatch
