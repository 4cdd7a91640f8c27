#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "netcdf_fixture.hpp"
#include "output_files_support.hpp"
#include "phases.hpp"

namespace {

using obsmatch::testing::run_in_dir;
using obsmatch::testing::tables_with_stations;
using obsmatch::testing::station;

constexpr float deg = 3.141592f / 180.0f;

// The 3 x 2 statistics grid of the tests: stations at (1,1), (1,2), (3,1)
// and (3,2); (1,2) lies outside the mask, (2,1) is in the mask without a
// station.
const std::vector<station> stations{
    // (1,1): three stations, classes 1, -1 and 0 (s_flag 0), mean elevation 2200
    {"A", 0.1f, 0.3f, 2000.0f, 1, 1, 1, 0, 0},
    {"B", 0.2f, 0.3f, 2200.0f, -1, 1, 1, 0, 0},
    {"C", 0.3f, 0.3f, 2400.0f, 0, 1, 1, 0, 0},
    // (1,2): outside the mask
    {"D", 1.0f, 2.0f, 500.0f, -1, 1, 2, 0, 0},
    // (3,1): two of class 1 and one of class -1: the shelf bin
    {"E", 0.5f, 0.5f, 100.0f, 1, 3, 1, 0, 0},
    {"F", 0.5f, 0.5f, 100.0f, 1, 3, 1, 0, 0},
    {"G", 0.5f, 0.5f, 100.0f, -1, 3, 1, 0, 0},
    // (3,2): one station on the plateau
    {"H", -0.25f, 0.25f, 3400.0f, -1, 3, 2, 0, 0},
};

// Runs the station files and then the pixel files in `dir`, with a run
// log open as the run has it.
child_result run_pixel_files(const std::string& dir, const std::vector<station>& st) {
  return run_in_dir(dir, [&] {
    auto t = tables_with_stations(st);
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 2; ++c) t.sg.s_msk(r, c) = (r == 1 && c == 2) ? 0.0f : 1.0f;
    t.sg.s_lon(1, 1) = 350.0f * deg;
    t.sg.s_lat(1, 1) = -80.0f * deg;
    t.files.run_log = std::make_unique<text_file>("nbsta.dat", text_file::disposition::replace);
    obsmatch::write_station_files(t);
    obsmatch::write_pixel_files(t);
    if (t.files.run_log) std::puts("run log still held");
    // The station bin files and the bias-pair file stay open to the end.
    int open = 0;
    for (const auto& f : t.files.to_the_end) open += f->is_open() ? 1 : 0;
    std::printf("open to the end: %d\n", open);
  });
}

TEST(PixelFiles, MeansRecordsAndBins) {
  scratch_dir dir;
  const child_result res = run_pixel_files(dir.path(), stations);
  ASSERT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.out, "           4\nopen to the end: 7\n");
  EXPECT_EQ(read_lines(dir.file("nbsta.dat")), std::vector<std::string>{" nb pix vs obs           4"});

  // Pixels numbered in the order r, then c: (1,1), (1,2), (3,1), (3,2).
  EXPECT_EQ(read_lines(dir.file("QALdata_h.dat3")),
            (std::vector<std::string>{
                "    1   1   1   0.200   0.300   1.000   3.000   6.109  -1.396",
                "    2   1   2   1.000   2.000   1.000   1.000   0.000   0.000",
                "    3   3   1   0.500   0.500   1.000   3.000   0.000   0.000",
                "    4   3   2  -0.250   0.250   1.000   1.000   0.000   0.000",
            }));
  EXPECT_EQ(read_lines(dir.file("QALbias_h2.dat")), (std::vector<std::string>{
                                                        "   0.100   0.200   3     0     0",
                                                        "   1.000   1.000   1     0     0",
                                                        "   0.000   0.500   3     0     0",
                                                        "   0.500  -0.250   1     0     0",
                                                    }));
  struct bin_file {
    const char* name;
    std::vector<std::string> lines;
  };
  const bin_file bins[] = {
      {"Pixbin_hshelf.dat", {"    3   0.500   0.5001  3   100.000"}},
      {"Pixbin_h1200.dat", {}},  // pixel 2 lies below 1200 m but outside the mask
      {"Pixbin_h2200.dat", {}},
      {"Pixbin_h2800.dat", {"    1   0.200   0.3001  3  2200.000"}},
      {"Pixbin_h3400.dat", {}},
      {"Pixbin_htop.dat", {"    4  -0.250   0.2501  1  3400.000"}},
  };
  for (const auto& b : bins) EXPECT_EQ(read_lines(dir.file(b.name)), b.lines) << b.name;

  // Storage order: (1,1), (2,1), (3,1), (1,2), (2,2), (3,2).
  EXPECT_EQ(read_lines(dir.file("bias_h.dat")), (std::vector<std::string>{"    0.10", "    0.00", "    0.00", "    1.00",
                                                                          "    0.00", "    0.50"}));
  EXPECT_EQ(read_lines(dir.file("nbobs_h.dat")), (std::vector<std::string>{"    3.00", "    0.00", "    3.00", "    1.00",
                                                                           "    0.00", "    1.00"}));
}

TEST(PixelFiles, NoStation) {
  scratch_dir dir;
  const child_result res = run_pixel_files(dir.path(), {});
  ASSERT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.out, "           0\nopen to the end: 7\n");
  EXPECT_EQ(read_lines(dir.file("nbsta.dat")), std::vector<std::string>{" nb pix vs obs           0"});
  for (const char* name : {"QALdata_h.dat3", "QALbias_h2.dat", "Pixbin_hshelf.dat", "Pixbin_h1200.dat", "Pixbin_h2200.dat",
                           "Pixbin_h2800.dat", "Pixbin_h3400.dat", "Pixbin_htop.dat"}) {
    EXPECT_TRUE(obsmatch::testing::file_exists(dir.file(name))) << name;
    EXPECT_TRUE(read_lines(dir.file(name)).empty()) << name;
  }
  EXPECT_EQ(read_lines(dir.file("bias_h.dat")), std::vector<std::string>(6, "    0.00"));
  EXPECT_EQ(read_lines(dir.file("nbobs_h.dat")), std::vector<std::string>(6, "    0.00"));
}

}  // namespace
