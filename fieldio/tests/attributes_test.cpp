// KZwcatt and KZwratt on a file made by the front end.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <string>
#include <vector>

#include "child_process.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "netcdf_fixture.hpp"

namespace {

using namespace fieldio;

// A file with "time" (1), "x" (2) and the variable "SMB" (x, time) that
// carries "actual_range" = 0, 0.
std::string make_file(const scratch_dir& dir) {
  // The same path goes to cf_ini_file and to cf_create_file, so the names match and the file gets
  // created. cf_create_file closes it, so each test opens it again itself.
  const std::string path = dir.file("atts.nc");
  cf_ini_file(path, "attributes");
  cf_create_dim("time", "days", 1, std::vector<float>{0.0f});
  cf_create_dim("x", "km", 2, std::vector<float>{1.0f, 2.0f});
  // The arguments after the units are DIM4, DIM1, DIM2, DIM3, so "time" fills slot 4 and "x" slot
  // 1; "-" is given for the unused slots.
  cf_create_var("SMB", "smb", "kg", "time", "x", "-", "-");
  cf_create_file(path);
  return path;
}

// A plain nc_open bypasses the library's tracking, so the tests can close this id with nc_close
// without a second close failing at the end of the run.
int open_for_writing(const std::string& path) {
  int id;
  nc_check(nc_open(path.c_str(), NC_WRITE, &id), "open");
  return id;
}

// KZwcatt needs data mode and must leave it. nc_redef succeeds only from data mode, and nc_enddef
// puts the dataset back for the next case.
TEST(KZwcatt, WritesTextAttributesAndLeavesDataMode) {
  struct text_case {
    const char* var;
    const char* att;
    const char* text;
    const char* target;  // "" for the file itself
    const char* stored;
  };
  // A name with trailing blanks still means the file, and "title" replaces the title
  // cf_create_file wrote. varsize cuts "kept   dropped" at its first run of three blanks, giving
  // "kept"; an empty text is stored as an empty attribute.
  const text_case cases[] = {
      {"GLOBAL_ATT", "comment", "made in a test", "", "made in a test"},
      {"GLOBAL_ATT   ", "title", "new title", "", "new title"},  // replaces
      {"SMB   ", "note", "kept   dropped", "SMB", "kept"},
      {"SMB", "units", "kg m-2", "SMB", "kg m-2"},
      {"SMB", "empty", "", "SMB", ""},
  };
  scratch_dir dir;
  const std::string path = make_file(dir);
  const int id = open_for_writing(path);
  for (const auto& c : cases) {
    KZwcatt(id, c.var, c.att, c.text);
    EXPECT_EQ(nc_redef(id), NC_NOERR) << c.att;  // was back in data mode
    EXPECT_EQ(nc_enddef(id), NC_NOERR);
  }
  nc_close(id);
  nc_peek f(path);
  for (const auto& c : cases) EXPECT_EQ(f.text_att(c.target, c.att), c.stored) << c.att;
  // The four attributes cf_create_file wrote come first, then new ones in the order they were
  // added; replacing "units" keeps its place.
  EXPECT_EQ(f.atts("SMB"), (std::vector<std::string>{"units", "long_name", "standard_name", "actual_range",
                                                      "note", "empty"}));
}

// In data mode netCDF takes only a replacement that needs no more room: "actual_range" already
// holds 2 floats, and 2 are written.
TEST(KZwratt, ReplacesAnExistingPairInDataMode) {
  scratch_dir dir;
  const std::string path = make_file(dir);
  const int id = open_for_writing(path);
  KZwratt(id, "SMB  ", "actual_range", 2, std::vector<float>{-3.5f, 12.25f});
  nc_close(id);
  nc_peek f(path);
  EXPECT_EQ(f.float_att("SMB", "actual_range"), (std::vector<float>{-3.5f, 12.25f}));
}

// Each case runs in a child process because most of them end the run; stdout, stderr and the exit
// status are compared.
TEST(AttributeWriters, FailuresAndMissingVariables) {
  struct failure_case {
    const char* label;
    std::function<void(int)> body;
    std::string out;
    std::string err;
    int status;
  };
  const std::vector<float> values{1.0f, 2.0f, 3.0f};
  // A missing variable only writes its record (status 0), and "GLOBAL_ATT" means nothing special
  // to KZwratt. A new float attribute, or 3 values where 2 are stored, needs define mode, so
  // netCDF gives NC_ENOTINDEFINE.
  const failure_case cases[] = {
      {"text on a missing variable", [](int id) { KZwcatt(id, "NOPE   ", "units", "m"); },
       " KZwcatt -ERROR : Variable NOPE not found -> not written.\n", "", 0},
      {"float on GLOBAL_ATT looks for a variable",
       [&](int id) { KZwratt(id, "GLOBAL_ATT", "range", 2, values); },
       " KZwratt -ERROR : Variable GLOBAL_ATT not found -> not written.\n", "", 0},
      {"text while in define mode",
       [](int id) {
         // Already in define mode, KZwcatt's own switch to define mode fails with NC_EINDEFINE.
         nc_redef(id);
         KZwcatt(id, "SMB", "units", "m");
       },
       nc_failure_records("KZwcatt", NC_EINDEFINE), "Stopped\n", 1},
      {"new float attribute in data mode", [&](int id) { KZwratt(id, "SMB", "scale", 1, values); },
       nc_failure_records("KZwratt", NC_ENOTINDEFINE), "Stopped\n", 1},
      {"more values than the attribute holds",
       [&](int id) { KZwratt(id, "SMB", "actual_range", 3, values); },
       nc_failure_records("KZwratt", NC_ENOTINDEFINE), "Stopped\n", 1},
  };
  scratch_dir dir;
  const std::string path = make_file(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_ending(run_in_child([&] { c.body(open_for_writing(path)); }), c.out, c.err, c.status);
  }
  // Every case either returns before writing or stops at its first netCDF call, so the file on
  // disk keeps "units" = "kg" and has no "scale".
  nc_peek f(path);  // the file is left as it was
  EXPECT_EQ(f.text_att("SMB", "units"), "kg");
  EXPECT_FALSE(f.has_att("SMB", "scale"));
}

}  // namespace
