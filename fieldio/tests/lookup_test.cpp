/*
 * Tests the coordinate lookups KZgtime, KZgindx and KZfindx, plus KZversion. For each case a
 * one-variable file is written, opened with the netCDF API and passed to the routine, and the
 * returned index and bracketing pair are compared. Failing calls run in a child process, because a
 * failure ends that process. Those cases check the exit status, the two-record failure report
 * naming the routine, and "Stopped" on standard error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "netcdf_fixture.hpp"

namespace {

using namespace fieldio;

struct coordinate_values {
  std::string name;
  std::vector<float> values;  // none: an unlimited dimension without records
};

// One dimension and one float variable of the same name per entry.
void write_coordinates(const std::string& path, const std::vector<coordinate_values>& coordinates) {
  int ncid;
  nc_check(nc_create(path.c_str(), NC_CLOBBER, &ncid), "create");
  std::vector<int> ids;
  for (const auto& c : coordinates) {
    int dim, var;
    // The dimension length is the number of values, so an empty vector makes an unlimited
    // dimension with no records.
    nc_check(nc_def_dim(ncid, c.name.c_str(), c.values.size(), &dim), "def_dim");
    nc_check(nc_def_var(ncid, c.name.c_str(), NC_FLOAT, 1, &dim, &var), "def_var");
    ids.push_back(var);
  }
  nc_check(nc_enddef(ncid), "enddef");
  for (std::size_t k = 0; k < coordinates.size(); ++k)
    if (!coordinates[k].values.empty()) nc_check(nc_put_var_float(ncid, ids[k], coordinates[k].values.data()), "put");
  nc_check(nc_close(ncid), "close");
}

// The routine's outputs: index K and the pair of coordinate values the tests expect around the
// request.
struct lookup_result {
  int k;
  float lower;
  float upper;
};

bool operator==(const lookup_result& a, const lookup_result& b) {
  return a.k == b.k && a.lower == b.lower && a.upper == b.upper;
}
std::ostream& operator<<(std::ostream& os, const lookup_result& r) {
  return os << "K=" << r.k << " (" << r.lower << ", " << r.upper << ")";
}

enum class lookup { gtime, gindx, findx };

struct lookup_case {
  lookup routine;
  std::vector<float> values;
  float requested;
  lookup_result expected;
};

class LookupTest : public ::testing::Test {
protected:
  lookup_result run(const lookup_case& c) {
    // KZgtime finds its coordinate by the name "time", while the other two are given the name "v".
    write_coordinates(dir.file("c.nc"), {{c.routine == lookup::gtime ? "time" : "v", c.values}});
    open_dataset file(dir.file("c.nc"), NC_NOWRITE);
    // The 77s show whether a routine wrote an output; the empty KZfindx case expects the lower
    // value to stay 77.
    lookup_result r{0, 77.0f, 77.0f};
    switch (c.routine) {
      case lookup::gtime: KZgtime(file.id(), c.requested, r.lower, r.upper, r.k); break;
      // The variable name goes in as 10-character blank-padded text.
      case lookup::gindx: KZgindx(file.id(), padded_text(10, "v"), c.requested, r.lower, r.upper, r.k); break;
      case lookup::findx: KZfindx(file.id(), padded_text(10, "v"), c.requested, r.lower, r.upper, r.k); break;
    }
    return r;
  }
  scratch_dir dir;
};

TEST_F(LookupTest, BracketsAndNearestValues) {
  const std::vector<float> times{0, 1, 2, 3};
  // Per the table, an exact hit moves to the next bracket: with times 0..3, requesting 2.0 expects
  // K=3 and (2, 3). A request at or past the last value expects -1 as the upper value.
  const lookup_case cases[] = {
      {lookup::gtime, times, 1.5f, {2, 1, 2}},
      {lookup::gtime, times, 2.0f, {3, 2, 3}},
      {lookup::gtime, times, -5.0f, {1, 0, 1}},
      {lookup::gtime, times, 3.0f, {4, 3, -1}},
      {lookup::gtime, times, 7.0f, {4, 3, -1}},
      {lookup::gindx, times, 1.5f, {2, 1, 2}},
      {lookup::gindx, {1, 2, 2, 2, 3}, 2.0f, {4, 2, 3}},
      {lookup::gindx, {5}, 5.0f, {1, 5, -1}},
      {lookup::gindx, {5}, 9.0f, {1, 5, -1}},
      {lookup::gindx, {5}, 4.0f, {1, 5, 5}},
      {lookup::findx, {10, 20, 30}, 24.0f, {2, 20, 30}},
      {lookup::findx, {10, 20, 30}, 25.0f, {2, 20, 30}},  // a tie keeps the first index
      {lookup::findx, {10, 20, 30}, 26.0f, {3, 30, -1}},
      {lookup::findx, {10, 20, 30}, -100.0f, {1, 10, 20}},
      {lookup::findx, {0, 1000}, 2.0E9f, {-1, 1000, -1}},  // nearest, but beyond 1.0E9
      {lookup::findx, {}, 5.0f, {-1, 77, -1}},             // nothing read: V1 unchanged
  };
  for (const auto& c : cases) {
    // The routine number, value count and request identify the failing row.
    EXPECT_EQ(run(c), c.expected) << static_cast<int>(c.routine) << " " << c.values.size() << " values, "
                                  << c.requested;
  }
}

TEST_F(LookupTest, FailuresAreReportedUnderTheirNames) {
  const std::string empty = dir.file("c.nc");
  const std::string no_time = dir.file("n.nc");
  const std::string empty_v = dir.file("v.nc");
  write_coordinates(empty, {{"time", {}}, {"w", {1, 2}}});
  write_coordinates(empty_v, {{"v", {}}});
  write_coordinates(no_time, {{"w", {1, 2}}});
  // path refers to the strings declared above, which outlive every case.
  struct failure_case {
    const char* title;
    const std::string& path;
    std::function<void(int)> call;
    const char* routine;
    int status;
  };
  // The outputs are shared by all lambdas; their values are never checked, since each call stops
  // the child.
  float v1, v2;
  int k;
  const failure_case cases[] = {
      {"no time dimension", no_time, [&](int id) { KZgtime(id, 1.0f, v1, v2, k); }, "KZgtime", NC_EBADDIM},
      {"time of length 0", empty, [&](int id) { KZgtime(id, 1.0f, v1, v2, k); }, "KZgtime", NC_EINVALCOORDS},
      {"missing variable", empty, [&](int id) { KZgindx(id, "nope", 1.0f, v1, v2, k); }, "KZgindex", NC_ENOTVAR},
      {"empty name", empty, [&](int id) { KZgindx(id, "   w", 1.0f, v1, v2, k); }, "KZgindex", NC_ENOTVAR},
      {"length 0", empty_v, [&](int id) { KZgindx(id, "v", 1.0f, v1, v2, k); }, "KZgindex", NC_EINVALCOORDS},
      {"missing variable", empty, [&](int id) { KZfindx(id, "nope", 1.0f, v1, v2, k); }, "KZfindex", NC_ENOTVAR},
  };
  for (const auto& c : cases) {
    // The file is opened inside the child, so each case starts from its own fresh process.
    const child_result r = run_in_child([&] {
      // The missing-variable policy of the reader does not apply here.
      KZparam("RESET_PARAMS_", 1.0f);
      KZparam("NOVAR_WARNING", 0.0f);
      open_dataset file(c.path, NC_NOWRITE);
      c.call(file.id());
    });
    EXPECT_EQ(r.status, 1) << c.title;
    // The report uses the routine names KZgindex and KZfindex, not the names of the functions
    // called.
    EXPECT_EQ(r.out, nc_failure_records(c.routine, c.status)) << c.title;
    EXPECT_EQ(r.err, "Stopped\n") << c.title;
  }
}

// The first text is a fixed version string padded with blanks, and the second is the netCDF
// library version padded to 80 characters.
TEST(KZversion, BothTextsAre80Characters) {
  padded_text kz(80, "x"), nc(80, "x");
  KZversion(kz, nc);
  EXPECT_EQ(kz.view(), "2005.03.31" + std::string(70, ' '));
  EXPECT_EQ(nc.view(), padded_text(80, nc_inq_libvers()).view());
}

}  // namespace
