#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cf_file_table.hpp"
#include "kz_settings.hpp"
#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "netcdf_fixture.hpp"

namespace {

using namespace fieldio;

const padded_text FLD(13, "FLD");
const std::vector<float> row{1, 2, 3};

// Files a.nc and b.nc made by the front end: "FLD" on (time, x), time
// unlimited with no record yet.
class CfWriteTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"a.nc", "b.nc"}) {
      const std::vector<float> x{10, 20, 30};
      cf_ini_file(dir.file(name), "writer test");
      cf_create_dim("time", "days", 0, {});
      cf_create_dim("x", "m", 3, x);
      cf_create_var("FLD", "a field", "K", "time", "x", "-", "-");
      cf_create_file(dir.file(name));
    }
  }
  // Runs `body` in a child working in the scratch directory.
  child_result in_dir(const std::function<void()>& body) const {
    return run_in_child([&] {
      if (chdir(dir.path().c_str()) != 0) std::_Exit(99);
      body();
    });
  }
  std::string file(const char* name) const { return dir.file(name); }
  scratch_dir dir;
};

// One observation line of the child: the current file and what is open.
void show(const std::string& line) { std::printf("%s\n", line.c_str()); }
std::string current() { return open_file_id() == 0 ? "none" : std::string(open_file_name().trimmed()); }
std::string open_state(int ncid) { return dataset_is_open(ncid) ? "open" : "closed"; }
std::string records_on_disk(const char* name) { return std::to_string(dimension_length(name, "time")); }

TEST_F(CfWriteTest, OpenMakesTheFileCurrentAndKeepsTheFormerOneOpen) {
  const child_result r = in_dir([] {
    int a = 0, b = 0;
    cf_open("a.nc", a);
    show(current() + " " + std::to_string(open_file_id() == a));
    cf_open("b.nc", b);
    show(current() + " " + std::to_string(open_file_id() == b) + " a " + open_state(a));
    KZclose(a);  // the caller still holds the former current file's id
    show("a " + open_state(a));
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a.nc 1\nb.nc 1 a open\na closed\n");
}

// A file that is not current is opened, written and closed (its records
// are on disk at once); the current file, if any, stays current and open.
TEST_F(CfWriteTest, WriteToAnotherFileOpensAndClosesIt) {
  for (const bool b_current : {false, true}) {
    const child_result r = in_dir([&] {
      int b = 0;
      if (b_current) cf_open("b.nc", b);
      cf_write("a.nc", FLD, 1, 3, 1, 1, row);
      cf_write("a.nc", FLD, 2, 3, 1, 1, row);
      show(records_on_disk("a.nc") + " " + current() + (b_current ? " b " + open_state(b) : ""));
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, b_current ? "2 b.nc b open\n" : "2 none\n");
    EXPECT_EQ(read_back(file("a.nc"), "FLD"), std::vector<float>({1, 2, 3, 1, 2, 3}));
  }
}

// Through the current file's id: its own view has the new record, the
// file on disk not yet (it was neither closed nor reopened).
TEST_F(CfWriteTest, WriteToTheCurrentFileGoesThroughItsId) {
  const child_result r = in_dir([] {
    int b = 0;
    cf_open("b.nc", b);
    cf_write(padded_text(40, "b.nc"), FLD, 1, 3, 1, 1, row);
    int time_dim = 0;
    std::size_t records = 0;
    nc_inq_dimid(b, "time", &time_dim);
    nc_inq_dimlen(b, time_dim, &records);
    show(std::to_string(records) + " " + records_on_disk("b.nc") + " " + current() + " " + open_state(b));
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1 0 b.nc open\n");
  EXPECT_EQ(read_back(file("b.nc"), "FLD"), row);  // closed at the end of the run
}

TEST_F(CfWriteTest, CloseOfTheCurrentFileClosesIt) {
  const child_result r = in_dir([] {
    int b = 0;
    cf_open("b.nc", b);
    cf_close(padded_text(200, "b.nc"));
    show(current() + " b " + open_state(b));
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "none b closed\n");
}

TEST_F(CfWriteTest, CloseOfAnotherNameOnlyForgetsTheCurrentFile) {
  const child_result r = in_dir([] {
    int b = 0;
    cf_open("b.nc", b);
    cf_close(padded_text(8, "a.nc"));
    show(current() + " b " + open_state(b));
    cf_close("b.nc");
    show(current() + " b " + open_state(b));
    cf_close(padded_text(4, ""));
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text_records({"a.nc     not opened"}) + "none b open\n" + text_records({"b.nc not opened"}) +
                       "none b open\n" + text_records({"     not opened"}));
}

// A dataset that dropped out of the record is still closed when the run
// ends, normally or by a stop: its record count reaches the disk.
TEST_F(CfWriteTest, DroppedFileIsClosedAtTheEndOfTheRun) {
  for (const bool stop : {false, true}) {
    SetUp();
    const child_result r = in_dir([&] {
      int a = 0, b = 0;
      cf_open("a.nc", a);
      cf_write("a.nc", FLD, 2, 3, 1, 1, row);
      cf_open("b.nc", b);
      if (stop) cf_open("missing.nc", b);
    });
    EXPECT_EQ(r.status, stop ? 1 : 0);
    EXPECT_EQ(dimension_length(file("a.nc"), "time"), 2u) << stop;
  }
}

TEST_F(CfWriteTest, FileThatCannotBeOpenedEndsTheRun) {
  int ignored;
  const int status = nc_open(file("missing.nc").c_str(), NC_WRITE, &ignored);
  const std::string expected = text_records({"Error opening file: missing.nc  "}) + nc_failure_records("KZwopen", status);
  const std::vector<std::function<void()>> openers = {
      [] { int id; KZwopen(padded_text(12, "missing.nc"), id); },
      [] { int id; cf_open(padded_text(12, "missing.nc"), id); },
      [] { cf_write(padded_text(12, "missing.nc"), FLD, 1, 3, 1, 1, row); },
  };
  for (const auto& open : openers) {
    const child_result r = in_dir(open);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "Stopped\n");
  }
}

// The first open of the run gives the settings their defaults, whichever
// routine makes it; a write through the current file opens nothing.
TEST_F(CfWriteTest, FirstOpenOfTheRunResetsTheSettings) {
  struct opener_case {
    const char* title;
    std::function<void()> open;
  };
  const opener_case cases[] = {
      {"KZwopen", [] { int id; KZwopen("a.nc", id); }},
      {"cf_open", [] { int id; cf_open("a.nc", id); }},
      {"cf_write", [] { cf_write("a.nc", FLD, 1, 3, 1, 1, row); }},
  };
  for (const auto& c : cases) {
    const child_result r = in_dir([&] {
      kzparams() = kz_settings{};
      LSTART() = true;
      KZparam("VALID_RANGE_MAX", 5.0f);
      c.open();
      show(std::to_string(kzparams().valid_range_max == 1.0E20f));
      KZparam("VALID_RANGE_MAX", 5.0f);
      c.open();
      show(std::to_string(kzparams().valid_range_max == 5.0f));
    });
    EXPECT_EQ(r.status, 0) << c.title;
    EXPECT_EQ(r.out, "1\n1\n") << c.title;
  }
  const child_result through_current = in_dir([] {
    int id;
    cf_open("a.nc", id);
    LSTART() = true;
    cf_write("a.nc", FLD, 1, 3, 1, 1, row);
    show(std::to_string(LSTART()));
  });
  EXPECT_EQ(through_current.out, "1\n");
}

}  // namespace
