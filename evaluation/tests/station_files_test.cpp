/*
 * Checks bin_of's elevation classes and the write_station_files phase. Each phase test runs the
 * phase through run_in_dir in a scratch directory, with the six pixel-sum fields filled with 7.0
 * beforehand. The child prints every pixel's sums and the counts of kept and open files, and
 * parse_sums reads them back. The tests compare the name list files, the six elevation-bin files
 * and the sums, and also cover an empty station list and an output file that cannot be created.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "elevation_bins.hpp"
#include "netcdf_fixture.hpp"
#include "output_files_support.hpp"
#include "phases.hpp"

namespace {

using obsmatch::elevation_bin;
using obsmatch::testing::run_in_dir;
using obsmatch::testing::tables_with_stations;
using obsmatch::testing::station;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Each lower bound belongs to the bin above it: 1200 falls in below_2200, while 1199.99 stays in
// below_1200. A NaN elevation gets no bin unless the shelf flag is set, and the shelf flag wins
// over any elevation.
TEST(ElevationBins, BoundsShelfAndNaN) {
  struct bin_case {
    bool shelf;
    float sh;
    std::optional<elevation_bin> want;
  };
  const bin_case cases[] = {
      {false, -50.0f, elevation_bin::below_1200},
      {false, 1199.99f, elevation_bin::below_1200},
      {false, 1200.0f, elevation_bin::below_2200},
      {false, 2200.0f, elevation_bin::below_2800},
      {false, 2800.0f, elevation_bin::below_3400},
      {false, 3399.99f, elevation_bin::below_3400},
      {false, 3400.0f, elevation_bin::top},
      {false, nan, std::nullopt},
      {true, 3000.0f, elevation_bin::shelf},
      {true, nan, elevation_bin::shelf},
  };
  for (const auto& c : cases) EXPECT_EQ(obsmatch::bin_of(c.shelf, c.sh), c.want) << c.shelf << " " << c.sh;
}

// Sixty characters, more than the 40 columns of the name list, so the second station checks the
// cut.
const std::string sixty = std::string("ABCDEFGHIJ") + "KLMNOPQRST" + "UVWXYZabcd" + "efghijklmn" + "opqrstuvwx" + "yz01234567";

// As the sums below bear out, the second and third values add into obs and mod, the fourth into sh
// and the fifth into flag, while the sixth and seventh pick the pixel (r, c). The last two values
// go to the label lines. S8 has no elevation, so it lands in no bin file.
const std::vector<station> eight_stations{
    {"Abc", 0.25f, 0.5f, 1200.0f, -1, 1, 1, 123.9f, -123.9f},
    {sixty.c_str(), 10000.0f, -1000.0f, 2200.0f, 0, 1, 1, -0.5f, 1.0E6f},
    {"S3", -999.999f, 9999.999f, 2800.0f, 2, 2, 1, -100000.0f, 999999.9f},
    {"S4", 1.0f, 1.0f, 3000.0f, 1, 2, 1, 0.0f, 0.0f},
    {"S5", 0.0f, 0.0f, 3400.0f, -1, 2, 2, 0.0f, 0.0f},
    {"S6", 0.0f, 0.0f, 1199.9f, 0, 2, 2, 0.0f, 0.0f},
    {"S7", 0.0f, 0.0f, -50.0f, 0, 3, 2, 0.0f, 0.0f},
    {"S8", 0.0f, 0.0f, nan, -1, 3, 2, 0.0f, 0.0f},
};

// Runs the phase in `dir` on `stations`, with junk in the pixel sums
// beforehand; prints "r c nobs bias obs mod sh flag" per pixel, then the
// number of files kept open and how many of them are open.
child_result run_station_files(const std::string& dir, const std::vector<station>& stations) {
  return run_in_dir(dir, [&] {
    auto t = tables_with_stations(stations);
    // The 7.0 junk shows whether the phase zeroes the sums before adding to them; pixel (3, 1) has
    // no station and must come out 0.
    for (field_2d* f : {&t.sg.s_nobs, &t.sg.s_bias, &t.sg.s_obs, &t.sg.s_mod, &t.sg.s_sh, &t.mf.s_flag}) f->fill(7.0f);
    obsmatch::write_station_files(t);
    // Columns outer and rows inner, so the six lines come out as (1,1) (2,1) (3,1) and then column
    // 2, the order the tests index.
    for (int c = 1; c <= 2; ++c)
      for (int r = 1; r <= 3; ++r)
        std::printf("%d %d %.9g %.9g %.9g %.9g %.9g %.9g\n", r, c, t.sg.s_nobs(r, c), t.sg.s_bias(r, c), t.sg.s_obs(r, c),
                    t.sg.s_mod(r, c), t.sg.s_sh(r, c), t.mf.s_flag(r, c));
    int open = 0;
    // Counts the files of the keep-open list that are still open once the phase has returned.
    for (const auto& f : t.files.to_the_end) open += f->is_open() ? 1 : 0;
    std::printf("%zu %d\n", t.files.to_the_end.size(), open);
  });
}

struct pixel_sums {
  float nobs, bias, obs, mod, sh, flag;
};

// Reads six pixel lines, skipping r and c, then the two file counts into `kept` and `open`. It
// relies on exactly the layout run_station_files prints.
std::vector<pixel_sums> parse_sums(const std::string& out, std::size_t& kept, int& open) {
  // strtof, unlike a stream, reads back the "nan" that printf writes.
  std::istringstream in(out);
  auto next = [&in] {
    std::string token;
    in >> token;
    return std::strtof(token.c_str(), nullptr);
  };
  std::vector<pixel_sums> sums;
  for (int p = 0; p < 6; ++p) {
    next();  // r
    next();  // c
    pixel_sums s{};
    for (float* v : {&s.nobs, &s.bias, &s.obs, &s.mod, &s.sh, &s.flag}) *v = next();
    sums.push_back(s);
  }
  kept = static_cast<std::size_t>(next());
  open = static_cast<int>(next());
  return sums;
}

TEST(StationFiles, RecordsOfEachFile) {
  scratch_dir dir;
  const child_result res = run_station_files(dir.path(), eight_stations);
  ASSERT_EQ(res.status, 0) << res.err;

  const std::vector<std::string> dat1 = read_lines(dir.file("QALdata_h.dat1"));
  ASSERT_EQ(dat1.size(), 8u);
  // Names are right-aligned in 40 columns: 37 blanks come before the three letters of Abc.
  EXPECT_EQ(dat1[0], std::string(37, ' ') + "Abc");
  EXPECT_EQ(dat1[1], sixty.substr(0, 40));
  EXPECT_EQ(dat1[2], std::string(38, ' ') + "S3");

  const std::vector<std::string> dat2 = read_lines(dir.file("QALdata_h.dat2"));
  ASSERT_EQ(dat2.size(), 8u);
  // After a 5-column station number, each value takes 8 columns with three decimals. 10000 and
  // -1000 need nine and print as stars, while -999.999 and 9999.999 fill exactly eight and run
  // together. The last column is 1.000 on all three lines.
  EXPECT_EQ(dat2[0], "    1   0.250   0.500   1.000");
  EXPECT_EQ(dat2[1], "    2****************   1.000");
  EXPECT_EQ(dat2[2], "    3-999.9999999.999   1.000");

  const std::vector<std::string> jnl = read_lines(dir.file("QALdata_h.jnl"));
  ASSERT_EQ(jnl.size(), 8u);
  // The two values become 6-column integers cut toward zero, so 123.9 gives 123 and -0.5 gives 0.
  // 1.0E6 and -100000 need seven columns and print as stars.
  EXPECT_EQ(jnl[0], "label    123,  -123,-1.0, 0.0, 0.1,\"@P1x\"");
  EXPECT_EQ(jnl[1], "label      0,******,-1.0, 0.0, 0.1,\"@P1x\"");
  EXPECT_EQ(jnl[2], "label ******,999999,-1.0, 0.0, 0.1,\"@P1x\"");
  EXPECT_EQ(jnl[0].size(), 41u);
}

TEST(StationFiles, ElevationBinFilesStayOpenAndHoldTheirStations) {
  scratch_dir dir;
  const child_result res = run_station_files(dir.path(), eight_stations);
  ASSERT_EQ(res.status, 0) << res.err;
  std::size_t kept = 0;
  int open = 0;
  parse_sums(res.out, kept, open);
  // Six files stay in the keep-open list, and all six are still open after the phase.
  EXPECT_EQ(kept, 6u);
  EXPECT_EQ(open, 6);

  struct bin_file {
    const char* name;
    std::vector<std::string> lines;
  };
  // Bin files list each station by its 1-based place in the input, with its second and third
  // values and its elevation. S4, the only station of class 1, goes to the shelf file despite its
  // 3000.
  const bin_file bins[] = {
      {"Obsbin_hshelf.dat", {"    4     1.000     1.000  3000.000"}},
      {"Obsbin_h1200.dat", {"    6     0.000     0.000  1199.900", "    7     0.000     0.000   -50.000"}},
      {"Obsbin_h2200.dat", {"    1     0.250     0.500  1200.000"}},
      {"Obsbin_h2800.dat", {"    2 10000.000 -1000.000  2200.000"}},
      {"Obsbin_h3400.dat", {"    3  -999.999  9999.999  2800.000"}},
      {"Obsbin_htop.dat", {"    5     0.000     0.000  3400.000"}},
  };
  for (const auto& b : bins) EXPECT_EQ(read_lines(dir.file(b.name)), b.lines) << b.name;
}

TEST(StationFiles, PixelSumsAreZeroedThenSummed) {
  // Two stations of the fourth pixel: (1 + 1e8) - 1e8 is 0 in single
  // precision, while 1 + (1e8 - 1e8) would be 1.
  std::vector<station> stations = eight_stations;
  stations.push_back({"S9", 0.0f, 1.0f, 10.0f, 0, 1, 2, 0.0f, 0.0f});
  stations.push_back({"S10", 1.0E8f, 1.0E8f, 10.0f, 0, 1, 2, 0.0f, 0.0f});
  scratch_dir dir;
  const child_result res = run_station_files(dir.path(), stations);
  ASSERT_EQ(res.status, 0) << res.err;
  std::size_t kept = 0;
  int open = 0;
  const std::vector<pixel_sums> s = parse_sums(res.out, kept, open);
  // Storage order: (1,1) (2,1) (3,1) (1,2) (2,2) (3,2).
  EXPECT_EQ(s[0].nobs, 2.0f);
  // Pixel (1, 1): the mod sum 0.5 - 1000 = -999.5, less the obs sum 0.25 + 10000 = 10000.25, gives
  // -10999.75.
  EXPECT_EQ(s[0].bias, -10999.75f);
  EXPECT_EQ(s[0].obs, 10000.25f);
  EXPECT_EQ(s[0].mod, -999.5f);
  EXPECT_EQ(s[0].sh, 3400.0f);
  EXPECT_EQ(s[0].flag, -1.0f);  // classes -1 and 0
  EXPECT_EQ(s[1].nobs, 2.0f);
  EXPECT_EQ(s[1].flag, 3.0f);  // classes 2 and 1
  EXPECT_EQ(s[1].sh, 5800.0f);
  // Pixel (3, 1) holds no station, so each 7.0 must have been overwritten with zero.
  for (float v : {s[2].nobs, s[2].bias, s[2].obs, s[2].mod, s[2].sh, s[2].flag}) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(s[3].nobs, 2.0f);
  EXPECT_EQ(s[3].bias, 0.0f);
  EXPECT_EQ(s[4].flag, -1.0f);  // classes -1 and 0
  EXPECT_EQ(s[5].nobs, 2.0f);   // the station without an elevation is summed all the same
  // S7's -50 plus S8's NaN gives NaN, so one missing elevation spoils the pixel's elevation sum.
  EXPECT_TRUE(std::isnan(s[5].sh));
}

// With no station the phase still creates all nine files, each empty, and zeroes every sum.
TEST(StationFiles, NoStationGivesEmptyFilesAndZeroSums) {
  scratch_dir dir;
  const child_result res = run_station_files(dir.path(), {});
  ASSERT_EQ(res.status, 0) << res.err;
  std::size_t kept = 0;
  int open = 0;
  for (const auto& s : parse_sums(res.out, kept, open))
    for (float v : {s.nobs, s.bias, s.obs, s.mod, s.sh, s.flag}) EXPECT_EQ(v, 0.0f);
  for (const char* name : {"QALdata_h.dat1", "QALdata_h.dat2", "QALdata_h.jnl", "Obsbin_hshelf.dat", "Obsbin_h1200.dat",
                           "Obsbin_h2200.dat", "Obsbin_h2800.dat", "Obsbin_h3400.dat", "Obsbin_htop.dat"}) {
    EXPECT_TRUE(obsmatch::testing::file_exists(dir.file(name))) << name;
    EXPECT_TRUE(read_lines(dir.file(name)).empty()) << name;
  }
}

TEST(StationFiles, UnwritableDirectoryEndsTheRunWithTheError) {
  scratch_dir dir;
  // A directory in place of the name list: it cannot be created.
  ASSERT_EQ(::mkdir(dir.file("QALdata_h.dat1").c_str(), 0755), 0);
  const child_result res = run_station_files(dir.path(), eight_stations);
  EXPECT_NE(res.status, 0);
  EXPECT_NE(res.err.find("QALdata_h.dat1"), std::string::npos) << res.err;
}

}  // namespace
