/*
 * Tests the daily cube. fill_daily_cube reads a monthly SMB file and spreads each month evenly
 * over its days, printing one progress record per month. It must stop at the first missing record
 * and give bit-identical cube, model values and records for any number of threads, together with
 * extrapol2. Allocation failures must name the cube and its size, and the cube's accessor and
 * planes must agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calendar.hpp"
#include "child_process.hpp"
#include "cube_fixture.hpp"
#include "daily_cube.hpp"
#include "netcdf_fixture.hpp"
#include "phases.hpp"

namespace obsmatch {
namespace {

// Records 97..444 are the 348 months of 1987..2015, twelve per cube year; January 1987 is record
// 97.
constexpr int smb_records = 444;

// The monthly "SMB" of record r at pixel (x, y): distinct for every record
// and pixel, negative for some.
float monthly_smb(int record, int x, int y) {
  // Record 97 at pixel (1, 1) gives 0.00097 + 0.001 - 0.0025 = -0.00053.
  return static_cast<float>(record) * 1.0e-5f + static_cast<float>(x) * 1.0e-3f - static_cast<float>(y) * 2.5e-3f;
}

// An SMB file of `records` monthly records on an ni x nj grid (time, y, x),
// the tiny grid by default.
void write_smb_file(const std::string& path, int records, int ni = tiny_ni, int nj = tiny_nj) {
  // Values go in time, y, x order, x fastest, matching the file's dimension order, with `records`
  // entries along the unlimited time axis.
  std::vector<float> values;
  for (int r = 1; r <= records; ++r)
    for (int y = 1; y <= nj; ++y)
      for (int x = 1; x <= ni; ++x) values.push_back(monthly_smb(r, x, y));
  write_fixture(path, "SMB", {{"time", NC_UNLIMITED}, {"y", nj}, {"x", ni}}, values, "kg m-2 s-1", records);
}

// Splits captured output at newlines; a last line without a newline is kept as well.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One run of the monthly loop over the full 444-record file, shared by the
// tests of its records and of the cube it leaves.
class DailyCubeFill : public testing::Test {
protected:
  // Runs once for the whole suite, so every test reads the same cube and progress lines from one
  // fill of the 3 x 2 grid.
  static void SetUpTestSuite() {
    dir = std::make_unique<scratch_dir>();
    write_smb_file(dir->file("HIR011_SMB.nc"), smb_records);
    tables = std::make_unique<obsmatch_tables>(cube_extents);
    tables->mf.fnamnc = dir->file("HIR011_SMB.nc");
    cube = std::make_unique<daily_cube>(tiny_ni, tiny_nj);
    // Capture starts before the fill and is read right after it; each printed line becomes one
    // element of progress.
    testing::internal::CaptureStdout();
    fill_daily_cube(tables->mf.fnamnc, tables->mf.m_var1, *cube);
    progress = new std::vector<std::string>(lines_of(testing::internal::GetCapturedStdout()));
  }
  // Releases in reverse order of creation; progress is a raw pointer and is deleted by hand.
  static void TearDownTestSuite() {
    cube.reset();
    tables.reset();
    dir.reset();
    delete progress;
  }

  static std::unique_ptr<scratch_dir> dir;
  static std::unique_ptr<obsmatch_tables> tables;
  static std::unique_ptr<daily_cube> cube;
  static std::vector<std::string>* progress;
};

std::unique_ptr<scratch_dir> DailyCubeFill::dir;
std::unique_ptr<obsmatch_tables> DailyCubeFill::tables;
std::unique_ptr<daily_cube> DailyCubeFill::cube;
std::vector<std::string>* DailyCubeFill::progress;

TEST_F(DailyCubeFill, ProgressRecordsOfTheMonths) {
  // 348 lines: one per month of the 29 cube years.
  ASSERT_EQ(progress->size(), 348u);
  struct record_case {
    int month_number;  // 1 for January 1987
    const char* line;
  };
  // Year after the year's end, record, next month, days, next day, offset.
  const record_case cases[] = {
      {1, "        1987          97   2.000000       31.00000              32          31"},
      {2, "        1987          98   3.000000       28.00000              60          59"},
      {12, "        1988         108   1.000000       31.00000             366           0"},
      {13, "        1988         109   2.000000       31.00000              32          31"},
      {14, "        1988         110   3.000000       29.00000              61          60"},
      {24, "        1989         120   1.000000       31.00000             367           0"},
      {158, "        2000         254   3.000000       29.00000              61          60"},
      {348, "        2016         444   1.000000       31.00000             366           0"},
  };
  // Month m is line m - 1. The next day is the days so far plus one: 366 after December 1987 and
  // 367 after leap 1988, with the offset back to 0.
  for (const auto& c : cases) EXPECT_EQ((*progress)[static_cast<std::size_t>(c.month_number - 1)], c.line) << c.month_number;
}

TEST_F(DailyCubeFill, EveryDayHoldsItsMonthSpreadEvenly) {
  int record = 97;
  for (int year = first_cube_year; year <= last_cube_year; ++year) {
    int day = 0;
    // record advances with every month across years, starting at 97 for January 1987.
    for (int month = 1; month <= 12; ++month, ++record) {
      const float nd = day_in_month(year, static_cast<float>(month));
      for (int k = 1; k <= static_cast<int>(nd); ++k) {
        ++day;
        for (int y = 1; y <= tiny_nj; ++y)
          for (int x = 1; x <= tiny_ni; ++x) {
            // Every day of a month holds the month's value times 86400 nd, divided by 1000 nd,
            // compared exactly.
            const float expected = monthly_smb(record, x, y) * (86400.0f * nd) / (1000.0f * nd);
            ASSERT_EQ((*cube)(x, y, day, daily_cube::year_index(year)), expected)
                << year << " day " << day << " pixel " << x << "," << y;
          }
      }
    }
    // Each year fills exactly its own number of days: 365, or 366 in a leap year.
    ASSERT_EQ(day, 365 + leap(year));
  }
}

TEST_F(DailyCubeFill, Plane366OfA365DayYearHoldsTheLastLeapDecember) {
  for (int y = 1; y <= tiny_nj; ++y)
    for (int x = 1; x <= tiny_ni; ++x) {
      // 1987 has no earlier leap December, so its plane 366 stays zero.
      EXPECT_EQ((*cube)(x, y, 366, daily_cube::year_index(1987)), 0.0f);
      const float dec31_1988 = (*cube)(x, y, 366, daily_cube::year_index(1988));
      // In a leap year plane 366 is 31 December itself, equal to plane 365 because both lie in the
      // same December.
      EXPECT_EQ(dec31_1988, (*cube)(x, y, 365, daily_cube::year_index(1988)));
      // The three following 365-day years repeat it in plane 366 until the next leap year.
      for (int year : {1989, 1990, 1991}) EXPECT_EQ((*cube)(x, y, 366, daily_cube::year_index(year)), dec31_1988) << year;
      const float dec31_2012 = (*cube)(x, y, 366, daily_cube::year_index(2012));
      // December 2012 comes from another record, so the carried value changes from 2013 on.
      EXPECT_NE(dec31_2012, dec31_1988);
      for (int year : {2013, 2014, 2015}) EXPECT_EQ((*cube)(x, y, 366, daily_cube::year_index(year)), dec31_2012) << year;
    }
}

// The monthly loop and extrapol2 on a grid whose planes the workers share
// out mid-plane (37 x 11 values, not a whole number of cache lines), with
// stations spread over the grid and periods over the years.
struct threaded_run {
  std::string progress;        // standard output of both phases
  std::vector<float> cube;     // every value, in memory order
  std::vector<float> a_mod;
  std::vector<int> a_ndays;
};

// Builds 50 stations with neighbour pixels, distances, years and days from fixed modular formulas,
// runs both phases with `threads` workers and returns all they produce.
threaded_run run_with_threads(const std::string& smb_file, unsigned threads) {
  constexpr int ni = 37;
  constexpr int nj = 11;
  table_extents e = cube_extents;
  e.model_ni = ni;
  e.model_nj = nj;
  e.stations = 50;
  obsmatch_tables t(e);
  t.mf.fnamnc = smb_file;
  station_table& st = t.st;
  st.nb_aws = e.stations;
  for (int s = 1; s <= st.nb_aws; ++s) {
    st.a_name(s) = "S" + std::to_string(s);
    for (int n = 1; n <= neighbours; ++n) {
      // 1 + (...) % ni stays in 1..ni; for s = 1, n = 1, i = 1 + 12 % 37 = 13 and j = 1 + 4 % 11 =
      // 5.
      st.i_pix(n, s) = 1 + (s * 7 + n * 5) % ni;
      st.j_pix(n, s) = 1 + (s * 3 + n) % nj;
      st.d_pix(n, s) = 0.5f + static_cast<float>((s + n) % 9);
    }
    // Start years fall in 1987..2006 and end years are capped at the last cube year; start and end
    // days vary independently over 1..366, so a start day may exceed the end day.
    st.a_yr1(s) = first_cube_year + s % 20;
    st.a_yr2(s) = std::min(last_cube_year, st.a_yr1(s) + s % 11);
    st.a_dj1(s) = 1 + (s * 37) % 366;
    st.a_dj2(s) = 1 + (s * 53) % 366;
  }
  daily_cube cube(ni, nj);
  testing::internal::CaptureStdout();
  fill_daily_cube(t.mf.fnamnc, t.mf.m_var1, cube, threads);
  extrapol2(t.st, t.mg.m_sh, cube, threads);
  threaded_run r;
  r.progress = testing::internal::GetCapturedStdout();
  // Planes are copied day by day within each year, so day d of year yi starts at index ((yi - 1) *
  // 366 + d - 1) * plane.
  for (int yi = 1; yi <= cube_years; ++yi)
    for (int d = 1; d <= day_planes; ++d) r.cube.insert(r.cube.end(), cube.plane(d, yi).begin(), cube.plane(d, yi).end());
  for (int s = 1; s <= st.nb_aws; ++s) {
    r.a_mod.push_back(st.a_mod(s));
    r.a_ndays.push_back(st.a_ndays(s));
  }
  return r;
}

// Compares bytes, so NaNs and signed zeros must match exactly too.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(DailyCubeThreads, CubeModelValuesAndRecordsDoNotDependOnTheThreads) {
  scratch_dir dir;
  write_smb_file(dir.file("HIR011_SMB.nc"), smb_records, 37, 11);
  const threaded_run one = run_with_threads(dir.file("HIR011_SMB.nc"), 1);
  // 348 monthly records plus one line per station printed by extrapol2.
  ASSERT_EQ(lines_of(one.progress).size(), 348u + 50u);
  // Plane 366 of 1987 is written as zero, that of 1989 from 1988.
  const std::size_t plane = 37 * 11;
  // Index 365 * plane is pixel 1 of day 366 of 1987.
  EXPECT_EQ(one.cube[365 * plane], 0.0f);
  // (2 * 366 + 365) * plane + 5 is the sixth pixel of day 366 of 1989, and (366 + 365) * plane + 5
  // the same pixel in 1988.
  EXPECT_EQ(one.cube[(2 * 366 + 365) * plane + 5], one.cube[(366 + 365) * plane + 5]);
  EXPECT_NE(one.cube[(366 + 365) * plane + 5], 0.0f);
  // Two, three and eight workers must reproduce the single-worker run bit for bit, printed records
  // included.
  for (unsigned threads : {2u, 3u, 8u}) {
    const threaded_run many = run_with_threads(dir.file("HIR011_SMB.nc"), threads);
    EXPECT_TRUE(same_bits(many.cube, one.cube)) << threads << " threads";
    EXPECT_TRUE(same_bits(many.a_mod, one.a_mod)) << threads << " threads";
    EXPECT_EQ(many.a_ndays, one.a_ndays) << threads << " threads";
    EXPECT_EQ(many.progress, one.progress) << threads << " threads";
  }
}

TEST(DailyCubeFillShortFile, EndsAtTheFirstMissingRecord) {
  scratch_dir dir;
  write_smb_file(dir.file("short.nc"), 100);  // through April 1987
  // Also while the workers are writing the month before.
  for (unsigned threads : {1u, 4u}) {
    // Runs in a child process because a missing record ends the run; the test expects exit status
    // 1 and reads the child's standard output.
    const child_result r = run_in_child([&] {
      obsmatch_tables t(cube_extents);
      t.mf.fnamnc = dir.file("short.nc");
      daily_cube cube(tiny_ni, tiny_nj);
      fill_daily_cube(t.mf.fnamnc, t.mf.m_var1, cube, threads);
    });
    EXPECT_EQ(r.status, 1) << threads;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GT(lines.size(), 4u) << threads;
    // The fourth line is record 100, April, the last month present; no line for record 101 may
    // follow.
    EXPECT_EQ(lines[3], "        1987         100   5.000000       30.00000             121         120") << threads;
    EXPECT_EQ(lines[4].find("        1987         101"), std::string::npos) << threads;
  }
}

TEST(DailyCubeAllocation, CubeTooLargeEndsTheRunNamingIt) {
  struct failure_case {
    int ni, nj;
    const char* size_text;
  };
  const failure_case cases[] = {
      {1 << 20, 1 << 20, "46680865668857856 bytes"},
      {INT_MAX, INT_MAX, "more bytes than the address space holds"},
  };
  for (const auto& c : cases) {
    // The child must fail before printing anything to standard output and name the cube in its
    // error.
    const child_result r = run_in_child([&] { daily_cube cube(c.ni, c.nj); });
    EXPECT_NE(r.status, 0) << c.ni;
    EXPECT_NE(r.err.find("daily cube m_smb_y"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.size_text), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(DailyCubeAllocation, AccessorAndPlanesAgree) {
  daily_cube cube(tiny_ni, tiny_nj);
  // ni x nj x 366 days x 29 years x 4 bytes; 498 x 386 gives 8161231968 bytes.
  EXPECT_EQ(cube.bytes(), std::size_t{tiny_ni} * tiny_nj * 366 * 29 * 4);
  EXPECT_EQ(daily_cube::bytes_for(498, 386), 8161231968u);
  // A plane is one day of one year stored x fastest: element k is pixel (1 + k % ni, 1 + k / ni),
  // so k = 3 is (1, 2).
  std::span<float> plane = cube.plane(366, 29);
  for (std::size_t k = 0; k < plane.size(); ++k) plane[k] = static_cast<float>(k);
  EXPECT_EQ(cube(1, 1, 366, 29), 0.0f);
  EXPECT_EQ(cube(tiny_ni, 1, 366, 29), static_cast<float>(tiny_ni - 1));
  EXPECT_EQ(cube(1, 2, 366, 29), static_cast<float>(tiny_ni));
  cube(2, 2, 1, 1) = 7.0f;
  // pixel_offset(x, y) is the index within a plane, agreeing with the four-index accessor.
  EXPECT_EQ(cube.plane(1, 1)[cube.pixel_offset(2, 2)], 7.0f);
}

}  // namespace
}  // namespace obsmatch
