/*
 * Drives KZwrite, which stores one float field in a named variable of an open dataset at a time
 * record, and checks what lands in the file. Each write runs in a child via on_dataset_in_child,
 * so a run that stops can be judged by its status and output. The file is then inspected with
 * read_back, float_attribute and dimension_length. Cases cover how ni, nj and nlev map onto the
 * variable's dimensions, extents that differ from the file, growth along an unlimited time, the
 * actual_range attribute and the per-level FLD_range variable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "field_2d.hpp"
#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "netcdf_fixture.hpp"

namespace {

using fieldio::KZwrite;

// Entries never written read back as netCDF's default float fill.
constexpr float F = NC_FILL_FLOAT;
// Serves both as a field value that never passes the range filter and as the marker for keeping
// the default settings.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
// The name as callers declare it: messages show all 8 characters.
const padded_text FLD(8, "FLD");

class KZwriteTest : public ::testing::Test {
protected:
  // A reset value above one half restores the default settings before each test.
  void SetUp() override { fieldio::KZparam("RESET_PARAMS_", 1.0f); }
  std::string file() const { return dir.file("w.nc"); }
  scratch_dir dir;
};

TEST_F(KZwriteTest, NothingHappensWithoutTheVariable) {
  make_layout_file(file(), {{"time", 1}, {"x", 3}}, {{"FLD", {"time", "x"}}});
  const std::vector<float> values{1, 2, 3};
  struct lookup_case {
    const char* name;
    bool bad_id;
  };
  for (const lookup_case c : {lookup_case{"NOPE", false}, lookup_case{"FLD", true}}) {
    const child_result r = on_dataset_in_child(file(), [&](int ncid) {
      // Adding 4242 gives an id with no open dataset. Like an unknown name, it makes KZwrite
      // return with no output and no change to the file.
      KZwrite(c.bad_id ? ncid + 4242 : ncid, padded_text(8, c.name), 1, 3, 1, 1, values);
    });
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(read_back(file(), "FLD"), std::vector<float>({F, F, F})) << c.name;
  }
}

TEST_F(KZwriteTest, Rank4BoxGoesToItsRecord) {
  make_layout_file(file(), {{"time", 4}, {"lev", 2}, {"y", 3}, {"x", 4}}, {{"FLD", {"time", "lev", "y", "x"}}});
  const std::vector<float> box = ramp(24);
  const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZwrite(ncid, FLD, 3, 4, 3, 2, box); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // Each time record holds 2 x 3 x 4 = 24 values, so record 3 starts at offset 2 * 24 = 48 of the
  // 96 in the file.
  std::vector<float> expected(96, F);
  std::copy(box.begin(), box.end(), expected.begin() + 48);
  EXPECT_EQ(read_back(file(), "FLD"), expected);
  EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), std::vector<float>({1, 24}));
}

// A field of NI x 10 against a file whose x has 10 entries.
TEST_F(KZwriteTest, FieldFitsTheFileAlongX) {
  struct extent_case {
    int ni;
    const char* what;
  };
  for (const extent_case c : {extent_case{12, " will be truncated."}, extent_case{8, " has an empty part."}}) {
    make_layout_file(file(), {{"time", 1}, {"y", 10}, {"x", 10}}, {{"FLD", {"time", "y", "x"}}});
    field_2d field(c.ni, 10);
    // Each entry holds 100 * j + i, so a stored value shows where it came from. Columns past 10
    // hold 1.0E6, which must reach neither the file nor the range.
    for (int j = 1; j <= 10; ++j)
      for (int i = 1; i <= c.ni; ++i) field(i, j) = i <= 10 ? static_cast<float>(100 * j + i) : 1.0E6f;
    const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZwrite(ncid, FLD, 1, c.ni, 10, 1, field.span()); });
    EXPECT_EQ(r.status, 0);
    // The name and the dimension are shown padded to 8 and 20 characters. 12 columns warn of
    // truncation and 8 of an empty part.
    EXPECT_EQ(r.out, text_records({"KZwrite - WARNING: ", std::string(" Your field FLD     ") + c.what,
                                   " (for the dimension:x                   )"}));
    const std::vector<float> stored = read_back(file(), "FLD");
    field_2d in_file(10, 10);
    std::copy(stored.begin(), stored.end(), in_file.data());
    // With ni 8, columns 9 and 10 keep the fill; with ni 12, only the first 10 columns are stored.
    for (int j = 1; j <= 10; ++j)
      for (int i = 1; i <= 10; ++i) EXPECT_EQ(in_file(i, j), i <= c.ni ? field(i, j) : F) << i << "," << j;
    // The cut entries (1.0E6) take no part in the range.
    const float last = static_cast<float>(1000 + std::min(c.ni, 10));
    // The range runs from 101 at (1, 1) to 1000 plus the last stored column of row 10: 1010 for ni
    // 12, 1008 for ni 8.
    EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), std::vector<float>({101, last})) << c.ni;
  }
}

// Which dimension is x, y, level and time follows from rank and extents.
TEST_F(KZwriteTest, RolesFollowRankAndExtents) {
  struct role_case {
    const char* title;
    std::vector<layout_dim> dims;
    std::vector<std::string> var_dims;
    int ni, nj, nlev, itime;
    std::vector<float> expected;  // the whole variable afterwards
  };
  // One row on (time, x) lands at record itime, and two rows take time as y and ignore itime 99. A
  // dimension named timestep serves as time, and four levels on (time, y, x) fill the time
  // dimension. A single value on (time) is one record of a series, and on (x) alone itime 9 is
  // ignored.
  const role_case cases[] = {
      {"x along time", {{"time", 3}, {"x", 4}}, {"time", "x"}, 4, 1, 1, 2, {F, F, F, F, 1, 2, 3, 4, F, F, F, F}},
      {"two rows are x, y", {{"time", 2}, {"x", 4}}, {"time", "x"}, 4, 2, 1, 99, ramp(8)},
      {"a name beginning with time", {{"time", 1}, {"timestep", 3}, {"x", 2}}, {"timestep", "x"}, 2, 1, 1, 3,
       {F, F, F, F, 1, 2}},
      {"several levels fill the third dimension", {{"time", 4}, {"y", 2}, {"x", 3}}, {"time", "y", "x"}, 3, 2, 4, 99,
       ramp(24)},
      {"one value is a time series", {{"time", 3}}, {"time"}, 1, 1, 1, 2, {F, 1, F}},
      {"a row is x", {{"time", 1}, {"x", 4}}, {"x"}, 4, 1, 1, 9, ramp(4)},
  };
  for (const auto& c : cases) {
    make_layout_file(file(), c.dims, {{"FLD", c.var_dims}});
    // ramp counts from 1, so each expected vector shows where each value went.
    const std::vector<float> values = ramp(static_cast<std::size_t>(c.ni * c.nj * c.nlev));
    const child_result r =
        on_dataset_in_child(file(), [&](int ncid) { KZwrite(ncid, FLD, c.itime, c.ni, c.nj, c.nlev, values); });
    EXPECT_EQ(r.status, 0) << c.title;
    EXPECT_EQ(r.out, "") << c.title;
    EXPECT_EQ(read_back(file(), "FLD"), c.expected) << c.title;
  }
}

TEST_F(KZwriteTest, TimeIndexBeyondTheTimeDimension) {
  struct time_case {
    int length;  // 0: unlimited with 2 records
    int status;
    std::string out;
    std::size_t records_after;
  };
  // An unlimited time grows from 2 to 5 records, with records 3 and 4 holding fill. A fixed time
  // of 2 refuses record 5, stops with status 1 and writes nothing.
  const time_case cases[] = {
      {0, 0, "", 5},
      {2, 1, text_records({"KZwrite - ERROR:   ", " Time index out of range "}), 2},
  };
  for (const auto& c : cases) {
    make_layout_file(file(), {{"time", c.length, 2}, {"y", 2}, {"x", 2}}, {{"FLD", {"time", "y", "x"}}});
    const std::vector<float> values = ramp(4);
    const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZwrite(ncid, FLD, 5, 2, 2, 1, values); });
    EXPECT_EQ(r.status, c.status) << c.length;
    EXPECT_EQ(r.out, c.out) << c.length;
    EXPECT_EQ(r.err, "") << c.length;
    ASSERT_EQ(dimension_length(file(), "time"), c.records_after);
    const std::vector<float> stored = read_back(file(), "FLD");
    if (c.records_after == 5) {
      EXPECT_EQ(std::vector<float>(stored.end() - 4, stored.end()), values);
    }
    // Every entry but the 4 values written stays fill; on failure every entry does.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), F), static_cast<long>(stored.size()) - (c.status ? 0 : 4));
  }
}

TEST_F(KZwriteTest, RankOutsideOneToFourEndsTheRun) {
  // A scalar variable (rank 0) and a rank-5 one both end the run with the message on stdout and
  // nothing on stderr.
  const std::vector<std::vector<std::string>> shapes = {{}, {"time", "a", "b", "c", "x"}};
  for (const auto& shape : shapes) {
    make_layout_file(file(), {{"time", 1}, {"a", 1}, {"b", 1}, {"c", 1}, {"x", 1}}, {{"FLD", shape}});
    const std::vector<float> values{1};
    const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZwrite(ncid, FLD, 1, 1, 1, 1, values); });
    EXPECT_EQ(r.status, 1) << shape.size();
    EXPECT_EQ(r.out, text_records({"KZwrite ERROR : data field dimension ?"})) << shape.size();
    EXPECT_EQ(r.err, "") << shape.size();
  }
}

TEST_F(KZwriteTest, RefusedWriteIsReported) {
  make_layout_file(file(), {{"time", 2}, {"x", 2}}, {{"FLD", {"time", "x"}}});
  const std::vector<float> values{1, 2};
  struct refused_case {
    const char* title;
    int itime;
    bool read_only;
    int status;
  };
  // A dataset opened by KZropen refuses the write with NC_EPERM, and record 0 fails with
  // NC_EINVALCOORDS. Both stop the run through the netCDF report.
  for (const refused_case c : {refused_case{"read-only dataset", 1, true, NC_EPERM},
                               refused_case{"time index 0", 0, false, NC_EINVALCOORDS}}) {
    const child_result r = run_in_child([&] {
      int ncid = 0;
      padded_text title(10, "");
      if (c.read_only)
        fieldio::KZropen(file(), ncid, title);
      else
        fieldio::KZwopen(file(), ncid);
      KZwrite(ncid, FLD, c.itime, 2, 1, 1, values);
    });
    EXPECT_EQ(r.status, 1) << c.title;
    EXPECT_EQ(r.out, nc_failure_records("KZwrite", c.status)) << c.title;
    EXPECT_EQ(r.err, "Stopped\n") << c.title;
  }
}

// "actual_range" over successive writes of one row each at records 1, 2, ...
TEST_F(KZwriteTest, ActualRangeKeepsTheValidValuesWritten) {
  struct range_case {
    const char* title;
    std::vector<float> stored;       // the pair before the first write; empty: no attribute
    std::vector<float> valid_range;  // empty: none
    float settings_max;              // NaN: the default settings
    std::vector<std::vector<float>> rows;
    std::vector<float> expected;
  };
  // A stored (0, 0) or fill pair counts as no range yet, so the first field's range replaces it,
  // while another pair such as (0, 5) only widens. An all-zero field leaves (0, 0), which the next
  // field replaces. Values outside an inclusive valid_range, and NaN, are skipped, and when none
  // pass the pair is written back unchanged. Without a two-value valid_range, VALID_RANGE_MAX from
  // the settings filters, keeping 1 and 2 of 1, 2, 3.
  const range_case cases[] = {
      {"fresh (0, 0) over two writes", {0, 0}, {}, NaN, {{1, 2, 3}, {-4, 0.5f}}, {-4, 3}},
      {"fresh fill pair over two writes", {F, F}, {}, NaN, {{1, 2, 3}, {-4, 0.5f}}, {-4, 3}},
      {"(0, 5) is a real start", {0, 5}, {}, NaN, {{1, 2, 3}}, {0, 5}},
      {"all-zero field leaves (0, 0), then the next field's range", {0, 0}, {}, NaN, {{0, 0}, {7, 8}}, {7, 8}},
      {"nothing passes: written back unchanged", {0, 0}, {10, 20}, NaN, {{1, 2, 3}}, {0, 0}},
      {"valid_range bounds are inclusive, NaN never passes", {0, 0}, {1, 3}, NaN, {{0.5f, 1, NaN, 3, 3.5f}}, {1, 3}},
      {"a leading NaN does not start the range", {0, 0}, {}, NaN, {{NaN, 5, 2}}, {2, 5}},
      {"without valid_range the settings filter", {0, 0}, {}, 2.5f, {{1, 2, 3}}, {1, 2}},
      {"a valid_range of three values is not read", {0, 0}, {10, 20, 30}, 2.5f, {{1, 2, 3}}, {1, 2}},
      {"without actual_range nothing is kept", {}, {}, NaN, {{1, 2, 3}}, {}},
  };
  for (const auto& c : cases) {
    layout_var var{"FLD", {"time", "x"}, !c.stored.empty(), c.valid_range};
    // A time length of 0 makes it unlimited, so each row's record adds to it.
    make_layout_file(file(), {{"time", 0}, {"x", 5}}, {var});
    if (!c.stored.empty()) set_pair_attribute(file(), "FLD", "actual_range", c.stored[0], c.stored[1]);
    const child_result r = on_dataset_in_child(file(), [&](int ncid) {
      // Set inside the child, where the writes run, so it holds for them.
      if (!std::isnan(c.settings_max)) fieldio::KZparam("VALID_RANGE_MAX", c.settings_max);
      int record = 0;
      // Rows go to records 1, 2, ..., so the range accumulates across separate writes.
      for (const auto& row : c.rows) KZwrite(ncid, FLD, ++record, static_cast<int>(row.size()), 1, 1, row);
    });
    EXPECT_EQ(r.status, 0) << c.title;
    EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), c.expected) << c.title;
  }
}

// Regression: records added along an unlimited dimension that the field
// extends count for "actual_range" like every other value written.
TEST_F(KZwriteTest, ActualRangeCoversRecordsAddedAlongTheUnlimitedDimension) {
  make_layout_file(file(), {{"time", 0, 2}, {"x", 2}}, {{"FLD", {"time", "x"}}});
  // Two rows on (x, time) are x and y; the four rows extend "time" to 4.
  const std::vector<float> values{1, 2, 3, 4, 5, 6, -7, 80};
  // With x of 2 and nj 4, the field's second extent takes time, so records 3 and 4 are added. -7
  // and 80 both sit in record 4 and must still count.
  const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZwrite(ncid, FLD, 1, 2, 4, 1, values); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_back(file(), "FLD"), values);
  EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), std::vector<float>({-7, 80}));
}

// Level k of the field holds k and -k; its pair becomes (-k, k).
TEST_F(KZwriteTest, PerLevelPairsForFewerThan500Levels) {
  for (const int levels : {499, 500}) {
    // The final true asks for the FLD_range variable, which holds all minima followed by all
    // maxima.
    make_layout_file(file(), {{"time", 1}, {"lev", levels}, {"y", 1}, {"x", 2}},
                     {{"FLD", {"time", "lev", "y", "x"}, true, {}, true}});
    field_3d field(2, 1, levels);
    for (int k = 1; k <= levels; ++k) {
      field(1, 1, k) = static_cast<float>(k);
      field(2, 1, k) = static_cast<float>(-k);
    }
    const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZwrite(ncid, FLD, 1, 2, 1, levels, field.span()); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_back(file(), "FLD"), std::vector<float>(field.span().begin(), field.span().end()));
    EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), std::vector<float>({static_cast<float>(-levels), static_cast<float>(levels)}));
    std::vector<float> expected(2 * static_cast<std::size_t>(levels), F);  // minima, then maxima
    // From 500 levels on, FLD_range stays fill while actual_range still covers every level.
    if (levels < 500)
      for (int k = 1; k <= levels; ++k) {
        expected[static_cast<std::size_t>(k - 1)] = static_cast<float>(-k);
        expected[static_cast<std::size_t>(levels + k - 1)] = static_cast<float>(k);
      }
    EXPECT_EQ(read_back(file(), "FLD_range"), expected) << levels;
  }
}

TEST_F(KZwriteTest, PerLevelPairsWidenAndRestartWhenFlat) {
  make_layout_file(file(), {{"time", 2}, {"lev", 2}, {"y", 1}, {"x", 2}},
                   {{"FLD", {"time", "lev", "y", "x"}, true, {}, true}});
  // Level 1 is constant at first, so its pair restarts from the second field.
  const std::vector<float> first{5, 5, 1, 2};
  const std::vector<float> second{3, 4, 0, 1.5f};
  // Level 1 goes from the flat (5, 5) to (3, 4) instead of widening to (3, 5). Level 2 widens from
  // (1, 2) with (0, 1.5) to (0, 2). Minima then maxima give (3, 0, 4, 2), and actual_range keeps
  // the 5s and the 0.
  const child_result r = on_dataset_in_child(file(), [&](int ncid) {
    KZwrite(ncid, FLD, 1, 2, 1, 2, first);
    KZwrite(ncid, FLD, 2, 2, 1, 2, second);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_back(file(), "FLD_range"), std::vector<float>({3, 0, 4, 2}));
  EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), std::vector<float>({0, 5}));
}

TEST_F(KZwriteTest, MoreLevelsThanTheFileEndsAtThePerLevelRead) {
  make_layout_file(file(), {{"time", 1}, {"lev", 3}, {"y", 1}, {"x", 1}},
                   {{"FLD", {"time", "lev", "y", "x"}, true, {}, true}});
  const std::vector<float> values{1, 2, 3, 4};
  // lev has 3 entries against 4 levels. The truncation warning comes first and the first 3 levels
  // are stored; reading the per-level pairs for 4 levels then fails with NC_EEDGE.
  const child_result r = on_dataset_in_child(file(), [&](int ncid) { KZwrite(ncid, FLD, 1, 1, 1, 4, values); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, text_records({"KZwrite - WARNING: ", " Your field FLD      will be truncated.",
                                 " (for the dimension:lev                 )"}) +
                       nc_failure_records("KZwrite", NC_EEDGE));
  EXPECT_EQ(r.err, "Stopped\n");
  // What was written before the stop stays.
  EXPECT_EQ(read_back(file(), "FLD"), std::vector<float>({1, 2, 3}));
}

}  // namespace

namespace {

// Both writers on a file made by KZscreate with per-level range variables.
TEST(WritersOnACreatedFile, KeepTheRangesOfTheCreatedLayout) {
  scratch_dir dir;
  const std::string path = dir.file("made.nc");
  const std::vector<int> sizes{2, 2, 1, 2};
  const std::vector<padded_text> dim_names{"time", "lev", "y", "x"};
  const std::vector<padded_text> dim_units{"days", "m", "km", "km"};
  const std::vector<float> dim_values{1, 2, 10, 20, 0, 0, 5, 6};  // 2 slots per dimension
  const std::vector<padded_text> var_names{"FLD"};
  // The variable's dimensions are listed x first, the reverse of the order time, lev, y, x seen in
  // the read-back.
  const std::vector<padded_text> var_dims{"x", "y", "lev", "time"};
  const std::vector<padded_text> var_units{"K"};
  std::vector<padded_text> var_long{padded_text(20, "a field")};
  // An "[var]_range" attribute with count 0 gives the FLD_range variable read back below.
  const std::vector<padded_text> att_names{"actual_range", "[var]_range"};
  const std::vector<int> att_counts{2, 0};
  const std::vector<float> box{4, 5, 1, 2};   // level 1: 4, 5; level 2: 1, 2
  const std::vector<float> slice{-3, 9};      // level 2 of record 2
  const child_result r = run_in_child([&] {
    int ncid = 0;
    fieldio::KZscreate(path, "test", 3, sizes, 2, dim_names, dim_units, dim_values, 1, 1, var_names, var_dims,
                       var_units, var_long, 2, att_names, att_counts, ncid);
    KZwrite(ncid, FLD, 1, 2, 1, 2, box);
    // KZlwrite puts a single level, here level 2 of record 2, leaving level 1 of that record as
    // fill.
    fieldio::KZlwrite(ncid, FLD, 2, 2, 2, 1, slice);
    fieldio::KZclose(ncid);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_back(path, "FLD"), std::vector<float>({4, 5, 1, 2, F, F, -3, 9}));
  // Level 1 keeps (4, 5) from the box, and level 2 widens from (1, 2) to (-3, 9) with the slice;
  // minima come first.
  EXPECT_EQ(read_back(path, "FLD_range"), std::vector<float>({4, -3, 5, 9}));
  EXPECT_EQ(float_attribute(path, "FLD", "actual_range"), std::vector<float>({-3, 9}));
}

}  // namespace

namespace {

// A caller's array shorter than the extents it states ends the run before
// anything is read from it; the file keeps what it held.
TEST_F(KZwriteTest, ArraysShorterThanTheirExtentsEndTheRun) {
  struct short_case {
    const char* title;
    std::function<void(int ncid)> body;
  };
  const std::vector<float> three{1, 2, 3};
  // Each call states 4 values but is given 3.
  const short_case cases[] = {
      {"KZwrite, 2 x 2 from 3 values", [&](int ncid) { KZwrite(ncid, FLD, 1, 2, 2, 1, three); }},
      {"KZlwrite, 2 x 2 from 3 values", [&](int ncid) { fieldio::KZlwrite(ncid, FLD, 1, 1, 2, 2, three); }},
      {"KZwratt, 4 values from 3", [&](int ncid) { fieldio::KZwratt(ncid, "FLD", "actual_range", 4, three); }},
      {"cf_create_dim, 4 values from 3", [&](int) { fieldio::cf_create_dim("x", "km", 4, three); }},
  };
  for (const auto& c : cases) {
    make_layout_file(file(), {{"time", 1}, {"lev", 1}, {"y", 2}, {"x", 2}}, {{"FLD", {"time", "lev", "y", "x"}}});
    const child_result r = on_dataset_in_child(file(), c.body);
    EXPECT_EQ(r.status, 1) << c.title;
    EXPECT_EQ(r.out, "") << c.title;
    EXPECT_FALSE(r.err.empty()) << c.title;
    // Nothing reaches the file: FLD stays fill and actual_range stays (0, 0).
    EXPECT_EQ(read_back(file(), "FLD"), std::vector<float>(4, F)) << c.title;
    EXPECT_EQ(float_attribute(file(), "FLD", "actual_range"), std::vector<float>({0, 0})) << c.title;
  }
}

}  // namespace
