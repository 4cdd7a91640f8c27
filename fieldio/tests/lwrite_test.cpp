/*
 * Tests KZlwrite, which writes one horizontal slice of a field at a given time and level. Each
 * test builds a file with make_layout_file and writes through on_dataset_in_child, so printed
 * records and stops can be checked. It then reads back the data, the "actual_range" attribute and,
 * for rank-4 variables with level ranges, FLD_range. The cases cover per-level pairs, a slice cut
 * to the file, rank-3 rows, an extended unlimited time, and requests that end the run with status
 * 1 while leaving the data all fill.
 */
#include <gtest/gtest.h>

#include <vector>

#include "field_2d.hpp"
#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "netcdf_fixture.hpp"

namespace {

using fieldio::KZlwrite;

// netCDF's default float fill, which is what unwritten cells read back as.
constexpr float F = NC_FILL_FLOAT;
// The name as 8-character padded text; the warnings echo it in that padded form.
const padded_text FLD(8, "FLD");

class KZlwriteTest : public ::testing::Test {
protected:
  // Every test starts from reset library parameters.
  void SetUp() override { fieldio::KZparam("RESET_PARAMS_", 1.0f); }
  std::string file() const { return dir.file("l.nc"); }
  scratch_dir dir;
};

// Actual range on, no valid range, and a per-level range, which gives FLD_range on ("MinMax",
// "lev").
const layout_var rank4_with_pairs{"FLD", {"time", "lev", "y", "x"}, true, {}, true};

TEST_F(KZlwriteTest, LevelByLevelKeepsEachLevelsPair) {
  make_layout_file(file(), {{"time", 1}, {"lev", 4}, {"y", 2}, {"x", 2}}, {rank4_with_pairs});
  // Level k holds k, 2k, 3k, 4k.
  std::vector<std::vector<float>> slices;
  for (int k = 1; k <= 4; ++k) {
    const float f = static_cast<float>(k);
    // Level 3, for example, holds 3, 6, 9, 12.
    slices.push_back({f, 2 * f, 3 * f, 4 * f});
  }
  const child_result r = on_dataset_in_child(file(), [&](int ncid) {
    // Writing from level 4 down to 1 shows that each slice and pair lands at its own level
    // regardless of write order.
    for (int k = 4; k >= 1; --k) KZlwrite(ncid, FLD, 1, k, 2, 2, slices[static_cast<std::size_t>(k - 1)]);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  std::vector<float> all;
  for (const auto& s : slices) all.insert(all.end(), s.begin(), s.end());
  EXPECT_EQ(read_back(file(), "FLD"), all);
  // FLD_range is (MinMax, lev), so the four minima come first and then the four maxima; level 4
  // spans 4 to 16.
  EXPECT_EQ(read_back(file(), "FLD_range"), std::vector<float>({1, 2, 3, 4, 4, 8, 12, 16}));
  EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), std::vector<float>({1, 16}));
}

TEST_F(KZlwriteTest, LevelPairFromFillWidensOnTheNextWrite) {
  make_layout_file(file(), {{"time", 2}, {"lev", 1}, {"y", 1}, {"x", 2}}, {rank4_with_pairs});
  const std::vector<float> first{3, 4};
  const std::vector<float> second{-1, 2};
  const child_result r = on_dataset_in_child(file(), [&](int ncid) {
    KZlwrite(ncid, FLD, 1, 1, 2, 1, first);
    KZlwrite(ncid, FLD, 2, 1, 2, 1, second);
  });
  EXPECT_EQ(r.status, 0);
  // The first write gives level 1 the pair (3, 4), and the second, at time 2, widens it to (-1,
  // 4); the pair has no time dimension.
  EXPECT_EQ(read_back(file(), "FLD_range"), std::vector<float>({-1, 4}));
}

// The slice is cut to the file, but both ranges take all of it.
TEST_F(KZlwriteTest, CutSliceStillCountsWholeForTheRanges) {
  make_layout_file(file(), {{"time", 1}, {"lev", 2}, {"y", 10}, {"x", 10}}, {rank4_with_pairs});
  field_2d slice(12, 10);
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 12; ++i) slice(i, j) = static_cast<float>(100 * j + i);
  // With slice(i, j) = 100 j + i, both -50 at column 11 and the maximum 1012 at (12, 10) lie in
  // the columns cut off by x = 10.
  slice(11, 1) = -50.0f;
  const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZlwrite(ncid, FLD, 1, 2, 12, 10, slice.span()); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text_records({"KZlwrite - WARNING: ", " Your field FLD      will be truncated.",
                                 " (for the dimension:x                   )"}));
  const std::vector<float> stored = read_back(file(), "FLD");
  // The file's (lev, y, x) order read fastest-first, with the single time.
  field_3d in_file(10, 10, 2);
  std::copy(stored.begin(), stored.end(), in_file.data());
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 10; ++i) {
      // Level 1 was never written.
      EXPECT_EQ(in_file(i, j, 1), F);
      EXPECT_EQ(in_file(i, j, 2), slice(i, j)) << i << "," << j;
    }
  EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), std::vector<float>({-50, 1012}));
  // The pairs are min(lev1), min(lev2), max(lev1), max(lev2); level 1 stays fill.
  EXPECT_EQ(read_back(file(), "FLD_range"), std::vector<float>({F, -50, F, 1012}));
}

// A rank-3 variable is (x, level, time): one row, no per-level upkeep.
TEST_F(KZlwriteTest, Rank3TakesTheFirstRow) {
  // nj = 1 and nj = 3 must write the same row; only the range differs.
  for (const int nj : {1, 3}) {
    make_layout_file(file(), {{"time", 2}, {"lev", 2}, {"x", 2}}, {{"FLD", {"time", "lev", "x"}}});
    const std::vector<float> rows{1, 2, -3, 30, 4, 5};
    const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZlwrite(ncid, FLD, 2, 1, 2, nj, rows); });
    EXPECT_EQ(r.status, 0) << nj;
    EXPECT_EQ(r.out, "") << nj;
    // Storage is (time, lev, x), so time 2, level 1 is positions 4 and 5, which hold the first row
    // (1, 2).
    EXPECT_EQ(read_back(file(), "FLD"), std::vector<float>({F, F, F, F, 1, 2, F, F})) << nj;
    // With nj = 3, the range spans all six values (-3 to 30), although only the first row is
    // stored.
    const std::vector<float> range = nj == 1 ? std::vector<float>{1, 2} : std::vector<float>{-3, 30};
    EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), range) << nj;
  }
}

TEST_F(KZlwriteTest, UnlimitedTimeIsExtended) {
  // Time is unlimited with 3 records, and the write asks for time 7.
  make_layout_file(file(), {{"time", 0, 3}, {"lev", 2}, {"x", 2}}, {{"FLD", {"time", "lev", "x"}}});
  const std::vector<float> row{7, 8};
  const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZlwrite(ncid, FLD, 7, 2, 2, 1, row); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dimension_length(file(), "time"), 7u);
  const std::vector<float> stored = read_back(file(), "FLD");
  // The last two stored values are time 7, level 2.
  EXPECT_EQ(std::vector<float>(stored.end() - 2, stored.end()), row);
}

TEST_F(KZlwriteTest, RequestsTheFileCannotServeEndTheRun) {
  struct stop_case {
    const char* title;
    std::vector<layout_dim> dims;
    std::vector<std::string> var_dims;
    int itime, ilev;
    std::string out;
    std::string err;
  };
  const stop_case cases[] = {
      {"level beyond the level dimension",
       {{"time", 1}, {"lev", 3}, {"y", 1}, {"x", 2}},
       {"time", "lev", "y", "x"},
       1,
       4,
       text_records({"KZlwrite - ERROR: "}) + (freeform_record() << " The requested level =" << 4).str() +
           text_records({" does not exist in the field FLD     ", " (for the dimension:lev                 )"}),
       ""},
      {"time beyond a fixed time dimension",
       {{"time", 2}, {"lev", 3}, {"x", 2}},
       {"time", "lev", "x"},
       3,
       1,
       text_records({"KZlwrite - ERROR:  ", " Time index out of range "}),
       ""},
      {"rank 2",
       {{"time", 2}, {"x", 2}},
       {"time", "x"},
       1,
       1,
       text_records({"KZlwrite ERROR : data field dimension ?", "  NB: KZlwrite = only for (2 or) 3D +time."}),
       ""},
      // A level of 0 or less is not tested: netCDF refuses the write.
      {"level 0",
       {{"time", 1}, {"lev", 3}, {"y", 1}, {"x", 2}},
       {"time", "lev", "y", "x"},
       1,
       0,
       nc_failure_records("KZlwrite", NC_EINVALCOORDS),
       "Stopped\n"},
      {"level -1",
       {{"time", 1}, {"lev", 3}, {"y", 1}, {"x", 2}},
       {"time", "lev", "y", "x"},
       1,
       -1,
       nc_failure_records("KZlwrite", NC_EINVALCOORDS),
       "Stopped\n"},
  };
  for (const auto& c : cases) {
    // The file is rebuilt for each case, since the create clobbers it.
    make_layout_file(file(), c.dims, {{"FLD", c.var_dims}});
    const std::vector<float> row{1, 2};
    const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZlwrite(ncid, FLD, c.itime, c.ilev, 2, 1, row); });
    EXPECT_EQ(r.status, 1) << c.title;
    EXPECT_EQ(r.out, c.out) << c.title;
    EXPECT_EQ(r.err, c.err) << c.title;
    const std::vector<float> stored = read_back(file(), "FLD");
    // Every stop comes before anything is written, so the data stay all fill.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), F), static_cast<long>(stored.size())) << c.title;
  }
}

}  // namespace
