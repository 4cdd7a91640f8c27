// Each input step checks the shapes of its variables before it reads them;
// a variable of any other shape ends the run naming the file, the
// variable, its shape and the expected one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "daily_cube.hpp"
#include "freeform_record.hpp"
#include "input_shape.hpp"
#include "libKZ_fast.hpp"
#include "netcdf_fixture.hpp"
#include "phases.hpp"
#include "read_obs.hpp"
#include "tables.hpp"

namespace obsmatch {
namespace {

// Bedmap2 5 x 5, mask grid 4 x 6, model grid 3 x 2.
constexpr table_extents shape_extents{.stations = 4, .model_ni = 3, .model_nj = 2, .mask_ni = 4, .mask_nj = 6, .bedmap_n = 5};

// One float variable on named dimensions (netCDF order); its values are
// zeros.
struct shaped_var {
  std::string name;
  std::vector<std::string> dims;
};

// A file of float variables; every dimension gets a coordinate variable.
void write_shaped(const std::string& path, const std::vector<fixture_dim>& dims, const std::vector<shaped_var>& vars) {
  std::vector<fixture_var> out;
  for (const shaped_var& v : vars) {
    std::size_t n = 1;
    for (const std::string& d : v.dims)
      for (const fixture_dim& fd : dims)
        if (fd.name == d) n *= static_cast<std::size_t>(fd.length);
    out.push_back({v.name, v.dims, std::vector<float>(n, 0.0f)});
  }
  write_fixture_vars(path, dims, out);
}

using step_fn = std::function<void(obsmatch_tables&)>;

const step_fn bedmap_step = [](obsmatch_tables& t) { load_bedmap2(t); };
const step_fn mask_step = [](obsmatch_tables& t) {
  t.mf.fnamnc = "Tavrek_mask.nc";
  select_on_mask_grid(t);
};
const step_fn stat_step = [](obsmatch_tables& t) { stat_grid_def(t); };
const step_fn model_step = [](obsmatch_tables& t) { model_grid_step(t); };
const step_fn monthly_step = [](obsmatch_tables& t) {
  t.mf.fnamnc = "HIR011_SMB.nc";
  daily_cube cube(t.extents.model_ni, t.extents.model_nj);
  fill_daily_cube(t.mf.fnamnc, t.mf.m_var1, cube);
};

struct shape_case {
  const char* what;
  const char* file;
  std::vector<fixture_dim> dims;
  std::vector<shaped_var> vars;
  step_fn step;
  std::string out;  // what the step writes before its reads
  std::string err;  // after the head of the message
};

TEST(InputShape, WrongShapesEndTheRunNamingFileVariableAndShapes) {
  const std::vector<std::string> yx = {"y", "x"};
  const std::vector<shaped_var> mask_vars = {{"LON", yx}, {"LAT", yx}, {"GLM", yx}};
  const shape_case cases[] = {
      {"Bedmap2 on a larger grid", "bedmap2.nc", {{"x", 6}, {"y", 6}},
       {{"sh", yx}, {"icemask", yx}}, bedmap_step, "",
       "bedmap2.nc: variable \"x\" has the shape (x = 6), expected (5)\n"},
      {"a Bedmap2 coordinate vector of the wrong length", "bedmap2.nc", {{"x", 5}, {"y", 4}},
       {{"sh", yx}, {"icemask", yx}}, bedmap_step, "",
       "bedmap2.nc: variable \"y\" has the shape (y = 4), expected (5)\n"},
      {"Bedmap2 sh on fewer rows", "bedmap2.nc", {{"x", 5}, {"y", 5}, {"row", 4}},
       {{"sh", {"row", "x"}}, {"icemask", yx}}, bedmap_step, "",
       "bedmap2.nc: variable \"sh\" has the shape (row = 4, x = 5), expected (5, 5)\n"},
      {"Bedmap2 icemask with two records", "bedmap2.nc", {{"time", 2}, {"x", 5}, {"y", 5}},
       {{"sh", yx}, {"icemask", {"time", "y", "x"}}}, bedmap_step, "",
       "bedmap2.nc: variable \"icemask\" has the shape (time = 2, y = 5, x = 5), expected (5, 5)\n"},
      {"mask variables on a smaller grid", "Tavrek_mask.nc", {{"y", 3}, {"x", 2}}, mask_vars, mask_step, "",
       "Tavrek_mask.nc: variable \"LON\" has the shape (y = 3, x = 2), expected (6, 4)\n"},
      {"mask variables on the grid transposed", "Tavrek_mask.nc", {{"y", 4}, {"x", 6}}, mask_vars, mask_step, "",
       "Tavrek_mask.nc: variable \"LON\" has the shape (y = 4, x = 6), expected (6, 4)\n"},
      {"mask GLM alone on a larger grid", "Tavrek_mask.nc", {{"y", 6}, {"x", 4}, {"y2", 7}},
       {{"LON", yx}, {"LAT", yx}, {"GLM", {"y2", "x"}}}, mask_step, "",
       "Tavrek_mask.nc: variable \"GLM\" has the shape (y2 = 7, x = 4), expected (6, 4)\n"},
      {"statistics grid read from a mask on a smaller grid", "Tavrek_mask.nc", {{"y", 6}, {"x", 3}}, mask_vars,
       stat_step, " Tavrek_mask.nc\n",
       "Tavrek_mask.nc: variable \"LON\" has the shape (y = 6, x = 3), expected (6, 4)\n"},
      {"model constant with a time dimension of three records", "HIRcst_AN11km_498x386.cdf", {{"time", 3}, {"y", 2}, {"x", 3}},
       {{"LON", yx}, {"LAT", yx}, {"SOL", yx}, {"SH", yx}, {"ICE", {"time", "y", "x"}}, {"XX", {"x"}}, {"YY", {"y"}}},
       model_step, " HIRcst_AN11km_498x386.cdf\n",
       "HIRcst_AN11km_498x386.cdf: variable \"ICE\" has the shape (time = 3, y = 2, x = 3), expected (2, 3)\n"},
      {"model constant with two leading dimensions of one", "HIRcst_AN11km_498x386.cdf",
       {{"time", 1}, {"lev", 1}, {"y", 2}, {"x", 3}},
       {{"LON", {"time", "lev", "y", "x"}}, {"LAT", yx}, {"SOL", yx}, {"SH", yx}, {"ICE", yx}, {"XX", {"x"}}, {"YY", {"y"}}},
       model_step, " HIRcst_AN11km_498x386.cdf\n",
       "HIRcst_AN11km_498x386.cdf: variable \"LON\" has the shape (time = 1, lev = 1, y = 2, x = 3), expected (2, 3)\n"},
      {"model XX of the wrong length", "HIRcst_AN11km_498x386.cdf", {{"y", 2}, {"x", 3}, {"xx", 4}},
       {{"LON", yx}, {"LAT", yx}, {"SOL", yx}, {"SH", yx}, {"ICE", yx}, {"XX", {"xx"}}, {"YY", {"y"}}}, model_step,
       " HIRcst_AN11km_498x386.cdf\n",
       "HIRcst_AN11km_498x386.cdf: variable \"XX\" has the shape (xx = 4), expected (3)\n"},
      {"model YY on the x dimension", "HIRcst_AN11km_498x386.cdf", {{"y", 2}, {"x", 3}},
       {{"LON", yx}, {"LAT", yx}, {"SOL", yx}, {"SH", yx}, {"ICE", yx}, {"XX", {"x"}}, {"YY", {"x"}}}, model_step,
       " HIRcst_AN11km_498x386.cdf\n",
       "HIRcst_AN11km_498x386.cdf: variable \"YY\" has the shape (x = 3), expected (2)\n"},
      {"SMB without its time dimension", "HIR011_SMB.nc", {{"y", 2}, {"x", 3}}, {{"SMB", yx}}, monthly_step, "",
       "HIR011_SMB.nc: variable \"SMB\" has the shape (y = 2, x = 3), expected (time, 2, 3)\n"},
      {"SMB with time innermost", "HIR011_SMB.nc", {{"y", 2}, {"x", 3}, {"time", 444}},
       {{"SMB", {"y", "x", "time"}}}, monthly_step, "",
       "HIR011_SMB.nc: variable \"SMB\" has the shape (y = 2, x = 3, time = 444), expected (time, 2, 3)\n"},
      {"SMB on the grid transposed", "HIR011_SMB.nc", {{"time", 444}, {"x", 3}, {"y", 2}},
       {{"SMB", {"time", "x", "y"}}}, monthly_step, "",
       "HIR011_SMB.nc: variable \"SMB\" has the shape (time = 444, x = 3, y = 2), expected (time, 2, 3)\n"},
  };
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_shaped(dir.file(c.file), c.dims, c.vars);
    const child_result r = run_in_child([&] {
      if (chdir(dir.path().c_str()) != 0) std::_Exit(99);
      obsmatch_tables t(shape_extents);
      c.step(t);
      std::printf("step done\n");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, failure_head() + c.err);
    EXPECT_EQ(r.out, c.out);
  }
}

// A monthly file short of records has the right shape: the run ends at the
// read of the first missing record, as it always did.
TEST(InputShape, MonthlyFileShortOfRecordsEndsAtTheFirstMissingRecord) {
  scratch_dir dir;
  write_fixture(dir.file("HIR011_SMB.nc"), "SMB", {{"time", NC_UNLIMITED}, {"y", 2}, {"x", 3}},
                std::vector<float>(100 * 6, 0.0f), "", 100);
  const child_result r = run_in_child([&] {
    if (chdir(dir.path().c_str()) != 0) std::_Exit(99);
    obsmatch_tables t(shape_extents);
    monthly_step(t);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const std::string area_out = (freeform_record() << "KZread - ERROR   : requested area out      ").str() +
                               (freeform_record() << "                   of file area.          ").str() +
                               (freeform_record() << "  (for the dimension:time                )").str();
  ASSERT_GE(r.out.size(), area_out.size());
  EXPECT_EQ(r.out.substr(r.out.size() - area_out.size()), area_out);
  // The four months read (records 97 to 100) left their records before it.
  EXPECT_NE(r.out.find("        1987         100"), std::string::npos) << r.out;
}

// A field of the expected shape passes, and so does one stored as the one
// record of a time axis (read at record 1, the same values). The check
// makes the file current, so the read that follows uses the same open
// dataset: once the file is gone, only that dataset can deliver.
TEST(InputShape, AcceptedShapesPassAndTheReadUsesTheCheckedDataset) {
  struct accepted_case {
    const char* what;
    std::vector<fixture_dim> dims;
    std::vector<std::string> var_dims;
  };
  const accepted_case cases[] = {
      {"the field's own shape", {{"y", 2}, {"x", 3}}, {"y", "x"}},
      {"one record of a time axis", {{"time", 1}, {"y", 2}, {"x", 3}}, {"time", "y", "x"}},
  };
  for (const accepted_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    const std::string path = dir.file("m.nc");
    write_fixture_vars(path, c.dims, {{"F", c.var_dims, {1, 2, 3, 4, 5, 6}}});
    const child_result r = run_in_child([&] {
      const padded_text name(200, path);
      require_input_shape(name, "F", grid_shape(3, 2));
      std::filesystem::remove(path);
      std::vector<float> f(6, 0.0f);
      fieldio::cf_read2d(name, "F", 1, 3, 2, 1, f);
      std::printf("%g %g\n", f[0], f[5]);
    });
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "1 6\n");
    EXPECT_EQ(r.err, "");
  }
}

// A variable the file lacks is left to the read, which reports it as
// before.
TEST(InputShape, MissingVariableIsLeftToTheRead) {
  scratch_dir dir;
  const std::string path = dir.file("m.nc");
  write_fixture_vars(path, {{"y", 2}, {"x", 3}}, {{"F", {"y", "x"}, {1, 2, 3, 4, 5, 6}}});
  const child_result r = run_in_child([&] {
    require_input_shape(padded_text(200, path), "G", grid_shape(3, 2));
    std::printf("checked\n");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "checked\n");
}

}  // namespace
}  // namespace obsmatch
