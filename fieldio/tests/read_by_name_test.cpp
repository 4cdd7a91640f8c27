/*
 * Tests the reads that take a file name instead of a dataset id. The library keeps one current
 * file: it opens a name that doesn't match it, serves a matching trimmed name from the open
 * dataset, and closes the current dataset before opening another. SetUp and TearDown both return
 * the library to its program-start state, so no test inherits a current file. SetUp also writes
 * a.nc with grid values and b.nc with a constant 2.0, so every read shows which file it came from.
 * Calls that end the run are made in a child process and judged by its standard output, standard
 * error and exit status.
 */
#include <gtest/gtest.h>

#include <netcdf.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cf_file_table.hpp"
#include "child_process.hpp"
#include "kz_settings.hpp"
#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "read_fixture.hpp"

using namespace fieldio;

namespace {

// The fill VAR gets before each read, so elements the read does not reach stay at -999.
constexpr float untouched = -999.0f;
constexpr std::size_t file_name_width = 200;  // as the evaluation program passes names

class ReadByName : public ::testing::Test {
protected:
  void SetUp() override {
    // Closing and forgetting the current file here keeps a dataset left open by an earlier test
    // from being reused under a matching name.
    reset_library_state();
    write_grid(dir.file("a.nc"), "T", {{"y", 5}, {"x", 7}});
    write_fixture(dir.file("b.nc"), "T", {{"y", 5}, {"x", 7}}, std::vector<float>(35, 2.0f));
  }
  void TearDown() override { reset_library_state(); }

  // Pads the scratch path of `file` with blanks to `width`; the tests vary the width to show that
  // only the trimmed name decides which file is meant.
  padded_text name(const std::string& file, std::size_t width = file_name_width) const {
    return padded_text(width, dir.file(file));
  }
  // One cf_read2d of the whole 7 x 5 field of "T".
  static std::vector<float> read2d(const padded_text& file) {
    std::vector<float> var(35, untouched);
    cf_read2d(file, "T", 1, 7, 5, 1, var);
    return var;
  }

  // A member of the fixture, so each test gets a directory of its own.
  scratch_dir dir;
};

TEST_F(ReadByName, ReadsTheFieldAndKeepsTheFileCurrent) {
  const std::vector<float> var = read2d(name("a.nc"));
  EXPECT_EQ(var, grid_values({{"y", 5}, {"x", 7}}));
  // The dataset stays open after the read, and the recorded name is a 200-character record whose
  // trimmed text is the path.
  EXPECT_TRUE(dataset_is_open(open_file_id()));
  EXPECT_EQ(open_file_name().trimmed(), dir.file("a.nc"));
  EXPECT_EQ(open_file_name().length(), file_name_width);
}

TEST_F(ReadByName, SameNameReusesTheOpenDatasetWhateverItsPadding) {
  read2d(name("a.nc"));
  const int first = open_file_id();
  std::filesystem::remove(dir.file("a.nc"));  // only the open dataset can still deliver the field
  // Padded to 60 instead of 200, the name still matches, so the read is served from the open
  // dataset although the file is gone.
  EXPECT_EQ(read2d(name("a.nc", 60)), grid_values({{"y", 5}, {"x", 7}}));
  EXPECT_EQ(read2d(name("a.nc")), grid_values({{"y", 5}, {"x", 7}}));
  // Both reads kept the id of the first open, so no reopen happened.
  EXPECT_EQ(open_file_id(), first);
}

TEST_F(ReadByName, AnotherNameClosesTheCurrentFile) {
  // netCDF reuses the ids of closed datasets, so the closes show in
  // behaviour: after a, b, a removed file a can no longer be read.
  EXPECT_EQ(read2d(name("a.nc")), grid_values({{"y", 5}, {"x", 7}}));
  EXPECT_EQ(read2d(name("b.nc")), std::vector<float>(35, 2.0f));
  EXPECT_EQ(read2d(name("a.nc")), grid_values({{"y", 5}, {"x", 7}}));
  EXPECT_EQ(open_file_name().trimmed(), dir.file("a.nc"));

  // This runs in a child because the failed open ends the run. Reading b closes a, so after a is
  // removed the next read of a must reopen it and fails.
  const child_result r = run_in_child([&] {
    read2d(name("b.nc"));
    std::filesystem::remove(dir.file("a.nc"));
    read2d(name("a.nc"));
  });
  // The open report names the file with all its padding, followed by the netCDF failure records
  // under KZropen with ENOENT.
  EXPECT_EQ(r.out, text_records({"Error opening file: " + std::string(name("a.nc").view())}) +
                       nc_failure_records("KZropen", ENOENT));
  EXPECT_EQ(r.err, "Stopped\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(ReadByName, NameDifferingOnlyInCaseIsAnotherFile) {
  // A.nc holds 3.0 everywhere, so a read served from the open a.nc would show grid values instead.
  write_fixture(dir.file("A.nc"), "T", {{"y", 5}, {"x", 7}}, std::vector<float>(35, 3.0f));
  read2d(name("a.nc"));
  EXPECT_EQ(read2d(name("A.nc")), std::vector<float>(35, 3.0f));
  // Names are compared with case: the differing case made A.nc the current file.
  EXPECT_EQ(open_file_name().trimmed(), dir.file("A.nc"));
}

// A file name has at most 200 significant characters, the width of the
// current-file record, and every routine of the record treats a longer one
// alike: the run ends with a message naming it before anything is opened
// or closed. A name of exactly 200 characters is recorded and closed.
TEST_F(ReadByName, NameLongerThanTheRecordEndsTheRunInEveryRoutine) {
  // An existing file whose path has `length` characters.
  auto path_of_length = [&](std::size_t length) {
    // Sizes the subdirectory so that the scratch path, two slashes and "f.nc" add up to `length`.
    // For a 40-character scratch path and length 200, the subdirectory gets 200 - 40 - 6 = 154 'd'
    // characters.
    const std::string sub = dir.file(std::string(length - dir.path().size() - std::string("//f.nc").size(), 'd'));
    std::filesystem::create_directory(sub);
    const std::string path = sub + "/f.nc";
    EXPECT_EQ(path.size(), length);
    write_grid(path, "T", {{"y", 5}, {"x", 7}});
    return path;
  };
  const std::string fits = path_of_length(file_name_width);
  const std::string too_long = path_of_length(file_name_width + 1);

  // Captured so the check below proves that the read and close of a 200-character name print
  // nothing.
  testing::internal::CaptureStdout();
  // Padded to 260, the 200-character name still reads, since blanks past it are not significant.
  EXPECT_EQ(read2d(padded_text(260, fits)), grid_values({{"y", 5}, {"x", 7}}));
  EXPECT_EQ(open_file_name().trimmed(), fits);
  const int id = open_file_id();
  // Closing by the same name ends the current dataset, which the check on `id` confirms.
  cf_close(padded_text(260, fits));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(dataset_is_open(id));

  struct routine_case {
    const char* routine;
    std::function<void(const padded_text&)> call;
  };
  const routine_case cases[] = {
      {"cf_read2d", [](const padded_text& f) { read2d(f); }},
      {"cf_read3d",
       [](const padded_text& f) {
         std::vector<float> var(35);
         cf_read3d(f, "T", 1, 7, 5, 1, var);
       }},
      {"cf_variable_shape", [](const padded_text& f) { cf_variable_shape(f, "T"); }},
      {"cf_open",
       [](const padded_text& f) {
         int unused = 0;
         cf_open(f, unused);
       }},
      {"cf_write", [](const padded_text& f) { cf_write(f, "T", 1, 7, 5, 1, std::vector<float>(35, 1.0f)); }},
      {"cf_close", [](const padded_text& f) { cf_close(f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    const child_result r = run_in_child([&] {
      // b.nc is made current first, so a routine that went on would have a dataset to close or
      // reuse.
      read2d(name("b.nc"));
      c.call(padded_text(260, too_long));
      // Printed only if the routine returned; the empty standard output checked below shows it
      // never does.
      std::printf("went on\n");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // After the common failure head, the message gives the routine, the length 201 and the name
    // without its padding.
    EXPECT_EQ(r.err, failure_head() + c.routine + ": file name longer than 200 characters (201): " + too_long + "\n");
  }
}

TEST_F(ReadByName, FirstOpenSetsTheDefaultsLaterOnesKeepTheSettings) {
  // Set before the first open, which replaces it with the default 2.
  KZparam("NOVAR_WARNING", 1.0f);
  read2d(name("a.nc"));
  EXPECT_EQ(kzparams().novar_warning, 2);
  // Set after the first open, so the next open keeps it.
  KZparam("NOVAR_WARNING", 0.0f);
  read2d(name("b.nc"));
  EXPECT_EQ(kzparams().novar_warning, 0);
}

// A name that matches no current file is opened, even an all-blank one
// when there is no current file (it never names the empty record).
TEST_F(ReadByName, MissingOrBlankNameStopsWithTheOpenReport) {
  // Receives the id of the direct nc_open below, which is there only for the status netCDF gives
  // for an empty path.
  int unused;
  struct open_case {
    padded_text file;
    int status;
  };
  const open_case cases[] = {{name("missing.nc", 50), ENOENT},
                             {padded_text(10, ""), nc_open("", NC_NOWRITE, &unused)}};
  for (const open_case& c : cases) {
    const child_result r = run_in_child([&] { read2d(c.file); });
    EXPECT_EQ(r.out, text_records({"Error opening file: " + std::string(c.file.view())}) +
                         nc_failure_records("KZropen", c.status));
    EXPECT_EQ(r.err, "Stopped\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(ReadByName, LevelsAndRecordsOfTheTwoReaders) {
  // A four-dimensional T with three records, five levels and a 6 by 4 grid; r3.nc has the same
  // grid and records without levels.
  write_grid(dir.file("r4.nc"), "T", {{"time", NC_UNLIMITED}, {"lev", 5}, {"y", 4}, {"x", 6}}, "", 3);
  write_grid(dir.file("r3.nc"), "T", {{"time", NC_UNLIMITED}, {"y", 4}, {"x", 6}}, "", 3);
  struct level_case {
    const char* what;
    const char* file;
    bool three_d;  // cf_read3d, with NLEV levels; else cf_read2d at LEVEL
    int ITIME;
    int level_or_nlev;
    std::vector<int> levels;  // file level (0: rank 3) that lands in VAR(:, :, k); -1 untouched
  };
  // cf_read2d reads level 0 as level 1. cf_read3d on a rank-3 variable fills only VAR's first
  // level and leaves levels 2 and 3 untouched.
  const level_case cases[] = {
      {"cf_read2d level 2", "r4.nc", false, 2, 2, {2}},
      {"cf_read2d level 0 reads level 1", "r4.nc", false, 3, 0, {1}},
      {"cf_read3d levels 1 to 3 of 5", "r4.nc", true, 1, 3, {1, 2, 3}},
      {"cf_read3d on a rank-3 variable fills the first level", "r3.nc", true, 2, 3, {0, -1, -1}},
  };
  for (const auto& c : cases) {
    // cf_read2d fills one level, so VAR has 6 x 4 values, while cf_read3d gets NLEV levels.
    const int nlev = c.three_d ? c.level_or_nlev : 1;
    std::vector<float> var(static_cast<std::size_t>(6 * 4 * nlev), untouched);
    if (c.three_d)
      cf_read3d(name(c.file), "T", c.ITIME, 6, 4, c.level_or_nlev, var);
    else
      cf_read2d(name(c.file), "T", c.ITIME, 6, 4, c.level_or_nlev, var);
    std::size_t n = 0;
    for (int level : c.levels)
      for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 6; ++i, ++n) {
          // A rank-3 file has time as its third dimension, so its expected position is (i, j,
          // ITIME); a rank-4 file gives (i, j, level, ITIME). In the first case VAR(1,1) is
          // grid_value({1, 1, 2, 2}) = 2211.
          const float expected = level < 0    ? untouched
                                 : level == 0 ? grid_value({i, j, c.ITIME, 0})
                                              : grid_value({i, j, level, c.ITIME});
          ASSERT_EQ(var[n], expected) << c.what << " at " << n;
        }
  }
}

TEST_F(ReadByName, KZropenReadsTheTitleAndKZcloseCloses) {
  // Gives b.nc a global title of 11 characters; a.nc has none.
  redefine(dir.file("b.nc"), [](int ncid) {
    const std::string title = "Monthly SMB";
    nc_check(nc_put_att_text(ncid, NC_GLOBAL, "title", title.size(), title.c_str()), "title");
  });
  struct title_case {
    const char* file;
    std::size_t width;
    std::string title;
  };
  // The title is blank-padded to the buffer, cut at a shorter buffer, and all blanks when the file
  // has none. The buffer starts as "junk", so a title left alone would show.
  const title_case cases[] = {{"b.nc", 16, "Monthly SMB     "}, {"b.nc", 7, "Monthly"}, {"a.nc", 5, "     "}};
  for (const auto& c : cases) {
    int id = 0;
    padded_text title(c.width, "junk");
    KZropen(name(c.file), id, title);
    // LSTART, which the reset set to true, is false after KZropen.
    EXPECT_FALSE(LSTART());
    EXPECT_EQ(title.view(), c.title);
    EXPECT_TRUE(dataset_is_open(id));
    KZclose(id);
    EXPECT_FALSE(dataset_is_open(id));
  }
  EXPECT_EQ(open_file_id(), 0);  // neither touches the current file

  // A failed KZropen stops with the same open report as a failed read by name.
  const child_result missing = run_in_child([&] {
    int id = 0;
    padded_text title(8, "");
    KZropen(name("missing.nc", 40), id, title);
  });
  EXPECT_EQ(missing.out, text_records({"Error opening file: " + std::string(name("missing.nc", 40).view())}) +
                             nc_failure_records("KZropen", ENOENT));
  EXPECT_EQ(missing.err, "Stopped\n");
  EXPECT_EQ(missing.status, 1);

  // Id 0 names no dataset, so netCDF reports NC_EBADID and the run stops.
  const child_result bad_close = run_in_child([] { KZclose(0); });
  EXPECT_EQ(bad_close.out, nc_failure_records("KZclose", NC_EBADID));
  EXPECT_EQ(bad_close.err, "Stopped\n");
  EXPECT_EQ(bad_close.status, 1);
}

}  // namespace
