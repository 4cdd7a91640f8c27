/*
 * Tests KZread and KZsread on datasets the test opens with netCDF itself. Fixture files are
 * written once for the suite, and each value encodes its 1-based file position through grid_value.
 * expect_read can therefore recompute every element of VAR, the coordinate arrays and the units
 * from the call's region, and compare them with what the read left and with the captured standard
 * output. Clipped regions are also checked bit for bit against a plain netCDF read, on classic and
 * on deflated, chunked netCDF-4 files. Calls that end the run go through child processes and are
 * judged by output, error text and status.
 */
#include <gtest/gtest.h>

#include <netcdf.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "freeform_record.hpp"
#include "kz_settings.hpp"
#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "read_fixture.hpp"

using namespace fieldio;

namespace {

constexpr float untouched = -999.0f;  // what VAR and the coordinates hold before a read
// VARunits is eight characters wide, so "kg m-2 s-1" comes back cut to "kg m-2 s".
constexpr std::size_t units_width = 8;

// A name padded to 20 characters, as the coordinate-not-found record prints it.
std::string pad20(const std::string& name) { return std::string(padded_text(20, name).view()); }

// The arrays of one KZread call, filled with `untouched` beforehand.
struct read_arrays {
  // Every array starts at `untouched`, and VAR holds ni * nj * nlev values.
  read_arrays(int ni, int nj, int nlev)
      : x(static_cast<std::size_t>(ni), untouched), y(static_cast<std::size_t>(nj), untouched),
        z(static_cast<std::size_t>(nlev), untouched), var(x.size() * y.size() * z.size(), untouched) {}
  std::vector<float> x, y, z, var;
  // Starts as "keep", so a read that sets no units, as for rank 1, leaves it visible.
  padded_text units{units_width, "keep"};
  // VAR is indexed from 1 with i fastest, then j, then k: in a 7 by 5 by 1 VAR, at(2, 3, 1) is
  // element 1 + 7 * 2 = 15.
  float at(int i, int j, int k) const {
    return var[static_cast<std::size_t>(i - 1) + x.size() * (static_cast<std::size_t>(j - 1) + y.size() * static_cast<std::size_t>(k - 1))];
  }
};

class Reader : public ::testing::Test {
protected:
  // The files are written once and shared by every test in the suite; the rank-3 file has four
  // records of an unlimited time.
  static void SetUpTestSuite() {
    dir = new scratch_dir;
    write_grid(file("r1.nc"), "T", {{"x", 7}}, "K");
    write_grid(file("r2.nc"), "T", {{"y", 5}, {"x", 7}}, "m");
    write_grid(file("r3.nc"), "T", {{"time", NC_UNLIMITED}, {"y", 5}, {"x", 7}}, "kg m-2 s-1", 4);
    write_grid(file("r3lev.nc"), "T", {{"lev", 5}, {"y", 5}, {"x", 7}});
    write_grid(file("r4.nc"), "T", {{"time", NC_UNLIMITED}, {"lev", 5}, {"y", 4}, {"x", 6}}, "", 3);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    reset_library_state();
    first_call_reset();
  }

  static std::string file(const std::string& name) { return dir->file(name); }

  // Opens `name` with the netCDF library itself: the reader gets an open dataset.
  static int open(const std::string& name) {
    int ncid = -1;
    nc_check(nc_open(file(name).c_str(), NC_NOWRITE, &ncid), "open");
    return ncid;
  }

  // Not a static object: a child process that ends with exit() must not
  // remove the directory.
  static scratch_dir* dir;
};
scratch_dir* Reader::dir = nullptr;

// One KZread call and what it must leave behind.
struct read_case {
  const char* what;
  const char* file;
  int rank;
  int ITIME, LEVEL, I1, J1, NI, NJ, NLEV;
  std::array<int, 4> first;  // file index of VAR(1,1,1) along d = 1..4; 0: no such dimension
  std::array<int, 3> count;  // extents of the part of VAR that is read
  std::string units;         // VARunits after the read
  std::string records;       // standard output
};

// Checks one read: the captured output, the units, every element of VAR and the three coordinate
// arrays.
void expect_read(const read_case& c, const read_arrays& a, const std::string& out) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(out, c.records);
  EXPECT_EQ(a.units.view(), padded_text(units_width, c.units).view());
  for (int k = 1; k <= c.NLEV; ++k)
    for (int j = 1; j <= c.NJ; ++j)
      for (int i = 1; i <= c.NI; ++i) {
        // Elements beyond the read counts, whether from clipping or from unused levels, must still
        // hold `untouched`.
        const bool read = i <= c.count[0] && j <= c.count[1] && k <= c.count[2];
        // The file position of VAR(i, j, k) is the case's first index plus the offset along each
        // present dimension, with first[3] held fixed. In the rank-2 box (I1 2, J1 3), VAR(1,1,1)
        // is grid_value({2, 3, 0, 0}) = 32.
        const std::array<int, 4> p = {c.first[0] + i - 1, c.first[1] ? c.first[1] + j - 1 : 0,
                                      c.first[2] ? c.first[2] + k - 1 : 0, c.first[3]};
        ASSERT_EQ(a.at(i, j, k), read ? grid_value(p) : untouched) << "VAR(" << i << "," << j << "," << k << ")";
      }
  // Coordinate variables hold 1, 2, 3, ...: the value is the file index.
  auto expect_coordinate = [](const std::vector<float>& v, bool read, int first, int count, const char* name) {
    for (std::size_t n = 0; n < v.size(); ++n) {
      const bool got = read && static_cast<int>(n) < count;
      EXPECT_EQ(v[n], got ? static_cast<float>(first + static_cast<int>(n)) : untouched) << name << "(" << n + 1 << ")";
    }
  };
  // The x and y coordinates are filled only for rank 2 and up, and z only for rank 4, so a rank-3
  // read leaves VARZ untouched.
  expect_coordinate(a.x, c.rank >= 2, c.first[0], c.count[0], "VARX");
  expect_coordinate(a.y, c.rank >= 2, c.first[1], c.count[1], "VARY");
  expect_coordinate(a.z, c.rank == 4, c.first[2], c.count[2], "VARZ");
}

TEST_F(Reader, RegionsOfEachRankLandAtTheirPlaces) {
  // Starts below 1 count as 1, and a LEVEL of 0 or -1 with NLEV levels reads levels 1 to NLEV. A
  // rank-3 read takes ITIME as its third index whether that dimension is time or levels. A clipped
  // dimension prints its clip records and reads only as far as the file goes: NLEV 7 on five
  // levels reads 5.
  const read_case cases[] = {
      {"rank 1 from I1, J1 ITIME LEVEL ignored", "r1.nc", 1, 9, 9, 3, 4, 4, 1, 1, {3, 0, 0, 0}, {4, 1, 1}, "keep", ""},
      {"rank 1 clipped", "r1.nc", 1, 1, 1, 5, 1, 4, 1, 1, {5, 0, 0, 0}, {3, 1, 1}, "keep", clip_records("x")},
      {"rank 2 whole field, ITIME and LEVEL ignored", "r2.nc", 2, 99, 99, 1, 1, 7, 5, 1, {1, 1, 0, 0}, {7, 5, 1}, "m",
       ""},
      {"rank 2 box", "r2.nc", 2, 1, 1, 2, 3, 3, 2, 1, {2, 3, 0, 0}, {3, 2, 1}, "m", ""},
      {"rank 2 starts below 1 count as 1", "r2.nc", 2, 1, 1, -3, 0, 3, 2, 1, {1, 1, 0, 0}, {3, 2, 1}, "m", ""},
      {"rank 2 clipped in x", "r2.nc", 2, 1, 1, 1, 1, 9, 5, 1, {1, 1, 0, 0}, {7, 5, 1}, "m", clip_records("x")},
      {"rank 2 clipped in x and y", "r2.nc", 2, 1, 1, 6, 4, 4, 4, 1, {6, 4, 0, 0}, {2, 2, 1}, "m",
       clip_records("x") + clip_records("y")},
      {"rank 3 last record of an unlimited time, level 2 of VAR untouched", "r3.nc", 3, 4, 2, 1, 1, 7, 5, 2,
       {1, 1, 4, 0}, {7, 5, 1}, "kg m-2 s", ""},
      {"rank 3 on a level dimension: ITIME picks the level", "r3lev.nc", 3, 5, 1, 1, 1, 7, 5, 1, {1, 1, 5, 0},
       {7, 5, 1}, "", ""},
      {"rank 4 one level", "r4.nc", 4, 3, 2, 1, 1, 6, 4, 1, {1, 1, 2, 3}, {6, 4, 1}, "", ""},
      {"rank 4 levels 1 to NLEV", "r4.nc", 4, 2, 0, 1, 1, 6, 4, 3, {1, 1, 1, 2}, {6, 4, 3}, "", ""},
      {"rank 4 levels clipped", "r4.nc", 4, 1, 0, 1, 1, 6, 4, 7, {1, 1, 1, 1}, {6, 4, 5}, "", clip_records("lev")},
      {"rank 4 levels of a box clipped in x", "r4.nc", 4, 1, -1, 4, 2, 5, 3, 2, {4, 2, 1, 1}, {3, 3, 2}, "",
       clip_records("x")},
  };
  for (const auto& c : cases) {
    // A fresh dataset for each case, closed after the checks.
    const int ncid = open(c.file);
    read_arrays a(c.NI, c.NJ, c.NLEV);
    testing::internal::CaptureStdout();
    KZread(ncid, "T", c.ITIME, c.LEVEL, c.I1, c.J1, c.NI, c.NJ, c.NLEV, a.x, a.y, a.z, a.units, a.var);
    const std::string out = testing::internal::GetCapturedStdout();
    expect_read(c, a, out);
    nc_close(ncid);
  }
}

// A grid-valued variable on `dims` (netCDF order) with coordinate
// variables, in a netCDF-4 file whose variable is deflated and cut into
// chunks of two along every dimension: the kind of file on which a clipped
// region must not be read row by row.
void write_deflated_grid(const std::string& path, const std::vector<fixture_dim>& dims, int records) {
  int ncid;
  nc_check(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &ncid), "create");
  std::vector<int> dimids;
  std::vector<std::size_t> count;
  for (const auto& d : dims) {
    int id, vid;
    // For the unlimited dimension, NC_UNLIMITED passed as the length makes it unlimited; its
    // length then comes from the records written.
    nc_check(nc_def_dim(ncid, d.name.c_str(), static_cast<std::size_t>(d.length), &id), "def_dim");
    // Each dimension gets a coordinate variable of its own name, defined right after it.
    nc_check(nc_def_var(ncid, d.name.c_str(), NC_FLOAT, 1, &id, &vid), "def coord");
    dimids.push_back(id);
    count.push_back(static_cast<std::size_t>(d.length == NC_UNLIMITED ? records : d.length));
  }
  int varid;
  nc_check(nc_def_var(ncid, "T", NC_FLOAT, static_cast<int>(dimids.size()), dimids.data(), &varid), "def var");
  // Chunks of two along every dimension and deflate level 4 without shuffle, so a clipped region
  // cuts through compressed chunks.
  const std::vector<std::size_t> chunks(dims.size(), 2);
  nc_check(nc_def_var_chunking(ncid, varid, NC_CHUNKED, chunks.data()), "chunking");
  nc_check(nc_def_var_deflate(ncid, varid, 0, 1, 4), "deflate");
  nc_check(nc_enddef(ncid), "enddef");
  for (std::size_t k = 0; k < dims.size(); ++k) {
    std::vector<float> c(count[k]);
    // Coordinates hold 1, 2, 3, ..., the file index, as expect_read assumes.
    for (std::size_t n = 0; n < c.size(); ++n) c[n] = static_cast<float>(n + 1);
    const std::size_t start = 0;
    // netCDF numbers dimensions and variables from 0 in the order they are defined. Each
    // coordinate variable was defined right after its dimension, so dimids[k] is also that
    // variable's id.
    nc_check(nc_put_vara_float(ncid, dimids[k], &start, &count[k], c.data()), "coord values");
  }
  const std::vector<std::size_t> start(dims.size(), 0);
  // All values of T, grid-encoded, in one write from the origin.
  nc_check(nc_put_vara_float(ncid, varid, start.data(), count.data(), grid_values(dims, records).data()), "values");
  nc_check(nc_close(ncid), "close");
}

// Clipped regions, and regions narrower than VAR's rows, on a classic and
// on a deflated, chunked netCDF-4 file: the values read equal a plain
// contiguous read of the clipped region, bit for bit, and every element of
// VAR outside it keeps its own earlier value.
TEST_F(Reader, ClippedRegionsMatchAPlainReadAndKeepTheRest) {
  const std::vector<fixture_dim> rank2 = {{"y", 5}, {"x", 7}};
  const std::vector<fixture_dim> rank3 = {{"time", NC_UNLIMITED}, {"y", 5}, {"x", 7}};
  const std::vector<fixture_dim> rank4 = {{"time", NC_UNLIMITED}, {"lev", 5}, {"y", 4}, {"x", 6}};
  struct clip_case {
    const char* what;
    const std::vector<fixture_dim>* dims;
    int ITIME, LEVEL, I1, J1, NI, NJ, NLEV;
    std::array<int, 4> first;  // 1-based file start along d = 1..rank
    std::array<int, 3> count;  // clipped counts along d = 1..3
    std::string records;
  };
  const clip_case cases[] = {
      {"x one wider than the file", &rank2, 1, 1, 1, 1, 8, 5, 1, {1, 1, 0, 0}, {7, 5, 1}, clip_records("x")},
      {"x from I1 > 1 over the full width", &rank2, 1, 1, 3, 2, 7, 3, 1, {3, 2, 0, 0}, {5, 3, 1}, clip_records("x")},
      {"y from J1 > 1 past the file", &rank2, 1, 1, 2, 4, 3, 4, 1, {2, 4, 0, 0}, {3, 2, 1}, clip_records("y")},
      {"x and y from I1, J1 > 1", &rank2, 1, 1, 6, 3, 4, 5, 1, {6, 3, 0, 0}, {2, 3, 1},
       clip_records("x") + clip_records("y")},
      {"the last record, x and y clipped, plane 2 untouched", &rank3, 4, 0, 2, 3, 7, 4, 2, {2, 3, 4, 0}, {6, 3, 1},
       clip_records("x") + clip_records("y")},
      {"levels clipped below a clipped y", &rank4, 2, 0, 1, 2, 6, 4, 7, {1, 2, 1, 2}, {6, 3, 5},
       clip_records("y") + clip_records("lev")},
      {"levels 1 to 3 of a box clipped in x", &rank4, 3, 0, 3, 2, 5, 3, 3, {3, 2, 1, 3}, {4, 3, 3},
       clip_records("x")},
      {"one level from I1 > 1, x clipped", &rank4, 1, 4, 2, 1, 6, 4, 2, {2, 1, 4, 1}, {5, 4, 1}, clip_records("x")},
  };
  // Every case runs once per format, on a file rewritten for it.
  const std::pair<const char*, bool> formats[] = {{"classic", false}, {"netCDF-4 deflated", true}};
  for (const auto& [format, deflated] : formats) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(format) + ": " + c.what);
      const std::string path = file(std::string(deflated ? "clip4_" : "clip3_") + std::to_string(c.dims->size()) + ".nc");
      const int records = 4;
      if (deflated)
        write_deflated_grid(path, *c.dims, records);
      else
        write_grid(path, "T", *c.dims, "", records);
      const int rank = static_cast<int>(c.dims->size());

      // The plain read of the clipped region, in storage order.
      std::array<std::size_t, 4> start{}, edge{};
      std::size_t values = 1;
      for (int d = 0; d < rank; ++d) {
        start[static_cast<std::size_t>(rank - 1 - d)] = static_cast<std::size_t>(c.first[d] - 1);
        edge[static_cast<std::size_t>(rank - 1 - d)] = d < 3 ? static_cast<std::size_t>(c.count[d]) : 1;
        values *= edge[static_cast<std::size_t>(rank - 1 - d)];
      }
      int ncid = -1;
      nc_check(nc_open(path.c_str(), NC_NOWRITE, &ncid), "open");
      int varid = -1;
      nc_check(nc_inq_varid(ncid, "T", &varid), "varid");
      std::vector<float> plain(values);
      nc_check(nc_get_vara_float(ncid, varid, start.data(), edge.data(), plain.data()), "plain read");

      read_arrays a(c.NI, c.NJ, c.NLEV);
      // Every element gets its own value, -1, -2, -3, ..., so a write to an element outside the
      // region, or to the wrong one, shows in the comparison.
      for (std::size_t n = 0; n < a.var.size(); ++n) a.var[n] = -1.0f - static_cast<float>(n);
      const std::vector<float> earlier = a.var;
      testing::internal::CaptureStdout();
      KZread(ncid, "T", c.ITIME, c.LEVEL, c.I1, c.J1, c.NI, c.NJ, c.NLEV, a.x, a.y, a.z, a.units, a.var);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), c.records);
      nc_close(ncid);

      // The read part of VAR is walked with i fastest, the storage order of the plain read, so the
      // plain values are taken in turn.
      std::size_t from = 0;  // next value of the plain read
      for (int k = 1; k <= c.NLEV; ++k)
        for (int j = 1; j <= c.NJ; ++j)
          for (int i = 1; i <= c.NI; ++i) {
            const std::size_t at = static_cast<std::size_t>(i - 1) +
                                   static_cast<std::size_t>(c.NI) * (static_cast<std::size_t>(j - 1) +
                                                                     static_cast<std::size_t>(c.NJ) * static_cast<std::size_t>(k - 1));
            const bool read = i <= c.count[0] && j <= c.count[1] && k <= c.count[2];
            const float want = read ? plain[from++] : earlier[at];
            // Bit patterns are compared, so the floats must be identical, not merely equal in
            // value.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.var[at]), std::bit_cast<std::uint32_t>(want))
                << "VAR(" << i << "," << j << "," << k << ")";
          }
      // Every value of the plain read landed in VAR.
      EXPECT_EQ(from, plain.size());
    }
  }
}

TEST_F(Reader, KZsreadIsTheSameReadWithoutCoordinates) {
  // The last rank-4 case of the region test, read without coordinate arrays.
  const read_case c = {"KZsread", "r4.nc", 4, 1, -1, 4, 2, 5, 3, 2, {4, 2, 1, 1}, {3, 3, 2}, "", clip_records("x")};
  const int ncid = open(c.file);
  read_arrays a(c.NI, c.NJ, c.NLEV);
  testing::internal::CaptureStdout();
  KZsread(ncid, "T", c.ITIME, c.LEVEL, c.I1, c.J1, c.NI, c.NJ, c.NLEV, a.units, a.var);
  const std::string out = testing::internal::GetCapturedStdout();
  read_case without_coordinates = c;
  without_coordinates.rank = 1;  // the local coordinate arrays stay untouched
  expect_read(without_coordinates, a, out);
  nc_close(ncid);
}

TEST_F(Reader, LongDimensionNameIsLookedUpUnderItsFirst20Characters) {
  const std::string path = file("long_ok.nc");
  // The x dimension name is longer than 20 characters and carries the false third member, as do
  // the stop test's files without a coordinate variable.
  write_grid(path, "T", {{"y", 3}, {"a_very_long_x_dimension_name", 4, false}});
  // The coordinate variable is named with the first 20 characters of the dimension name.
  add_float_variable(path, "a_very_long_x_dimens", "a_very_long_x_dimension_name", {10.0f, 20.0f, 30.0f, 40.0f});
  int ncid = -1;
  nc_check(nc_open(path.c_str(), NC_NOWRITE, &ncid), "open");
  read_arrays a(2, 3, 1);
  // I1 3 and NI 2 take the third and fourth x values, 30 and 40.
  KZread(ncid, "T", 1, 1, 3, 1, 2, 3, 1, a.x, a.y, a.z, a.units, a.var);
  EXPECT_EQ(a.x, (std::vector<float>{30.0f, 40.0f}));
  // VAR(2, 3) is file position x 4, y 3, which gives 4 + 30 = 34.
  EXPECT_EQ(a.at(2, 3, 1), grid_value({4, 3, 0, 0}));
  nc_close(ncid);
}

TEST_F(Reader, MissingVariableFillsUnderPoliciesZeroAndOne) {
  const padded_text name(12, "SMBX   junk");  // looked up as "SMBX"
  // Under policies 0 and -0.5 the fill is silent; under 1 a two-record warning names the variable
  // with its full padding.
  const std::pair<float, std::string> cases[] = {
      {0.0f, ""},
      {-0.5f, ""},
      {1.0f, text_records({"WARNING (KZsread): variable not found:", "     SMBX   junk "})},
  };
  // The value that fills every element of VAR when the variable is missing.
  KZparam("NOVAR_REPLACE", -7.0f);
  KZparam("READOVER_WARN", 1.0f);  // the fill is not checked against the bounds
  for (const auto& [policy, records] : cases) {
    KZparam("NOVAR_WARNING", policy);
    const int ncid = open("r2.nc");
    // With NLEV 2 on a rank-2 file, all 12 elements get the fill, while coordinates and units stay
    // as they were.
    read_arrays a(3, 2, 2);
    testing::internal::CaptureStdout();
    KZread(ncid, name, 1, 1, 1, 1, 3, 2, 2, a.x, a.y, a.z, a.units, a.var);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), records) << policy;
    EXPECT_EQ(a.var, std::vector<float>(12, -7.0f));
    EXPECT_EQ(a.x, std::vector<float>(3, untouched));
    EXPECT_EQ(a.y, std::vector<float>(2, untouched));
    EXPECT_EQ(a.units.view(), "keep    ");
    nc_close(ncid);
  }
}

TEST_F(Reader, BoundsWarningOverTheWholeFieldWithNaNsIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct bounds_case {
    const char* what;
    std::vector<float> values;  // 3 x 2, storage order
    int NI;                     // 4 clips x and leaves VAR(4, j) at `untouched`
    std::string records;
  };
  // The four records of a bounds warning: the padded name, then the lowest and highest value of
  // VAR in free form.
  auto warning = [](float lo, float hi) {
    return text_records({"WARNING (KZread): variable T  ", "  is out of specified bounds;"}) +
           (freeform_record() << "  min is:" << lo).str() + (freeform_record() << "  max is:" << hi).str();
  };
  // READOVER_WARN 100 warns when a value lies outside -100 to 100, and NaNs are skipped in min and
  // max. In the last case the untouched VAR(4, j) at -999 falls below -100, so the whole of VAR is
  // checked, not only the part read.
  const bounds_case cases[] = {
      {"within the bounds", {-100.0f, 0.0f, 1.0f, 2.0f, 3.0f, 100.0f}, 3, ""},
      {"one value above", {-1.0f, 0.0f, 100.5f, 2.0f, 3.0f, 4.0f}, 3, warning(-1.0f, 100.5f)},
      {"one value below", {-1.0f, 0.0f, -100.5f, 2.0f, 3.0f, 4.0f}, 3, warning(-100.5f, 4.0f)},
      {"NaN first and inside", {nan, 5.0f, nan, 100.5f, -2.0f, nan}, 3, warning(-2.0f, 100.5f)},
      {"NaN everywhere", {nan, nan, nan, nan, nan, nan}, 3, ""},
      {"elements outside a clipped region count", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}, 4,
       clip_records("x") + warning(untouched, 6.0f)},
  };
  KZparam("READOVER_WARN", 100.0f);
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = file("bounds" + std::to_string(++n) + ".nc");
    write_fixture(path, "T", {{"y", 2}, {"x", 3}}, c.values);
    int ncid = -1;
    nc_check(nc_open(path.c_str(), NC_NOWRITE, &ncid), "open");
    read_arrays a(c.NI, 2, 1);
    testing::internal::CaptureStdout();
    // The name is padded to three characters, which the warning record repeats as "T  ".
    KZread(ncid, padded_text(3, "T"), 1, 1, 1, 1, c.NI, 2, 1, a.x, a.y, a.z, a.units, a.var);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.records) << c.what;
    // The data stay as read.
    EXPECT_TRUE(a.at(3, 2, 1) == c.values[5] || (std::isnan(a.at(3, 2, 1)) && std::isnan(c.values[5]))) << c.what;
    nc_close(ncid);
  }
}

// Every stop of the read: the records on standard output, the stop text on
// standard error (none for conditions the reader detects itself), status 1.
TEST_F(Reader, StopsWithTheirRecords) {
  // A five-dimensional and a dimensionless variable, both refused for their rank.
  write_grid(file("r5.nc"), "T", {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}});
  write_fixture(file("r0.nc"), "T", {}, {});
  write_grid(file("noy.nc"), "T", {{"y", 5, false}, {"x", 7}});
  write_grid(file("notime.nc"), "T", {{"time", NC_UNLIMITED, false}, {"y", 5}, {"x", 7}}, "", 2);
  write_grid(file("long.nc"), "T", {{"y", 3}, {"a_very_long_x_dimension_name", 4, false}});
  write_grid(file("floatunits.nc"), "T", {{"y", 5}, {"x", 7}});
  // The units are stored as a float instead of text, and reading them as text fails with NC_ECHAR.
  redefine(file("floatunits.nc"), [](int ncid) {
    int varid;
    const float one = 1.0f;
    nc_check(nc_inq_varid(ncid, "T", &varid), "varid");
    nc_check(nc_put_att_float(ncid, varid, "units", NC_FLOAT, 1, &one), "units");
  });
  write_grid(file("shortx.nc"), "T", {{"y", 5}, {"x", 7, false}});
  // Adds a variable x on a dimension of length 3, so reading seven x coordinates fails with
  // NC_EEDGE.
  redefine(file("shortx.nc"), [](int ncid) {
    int dimid, varid;
    nc_check(nc_def_dim(ncid, "three", 3, &dimid), "def_dim");
    nc_check(nc_def_var(ncid, "x", NC_FLOAT, 1, &dimid, &varid), "def_var");
  });

  struct stop_case {
    const char* what;
    const char* file;  // "" reads from an id that names no dataset
    padded_text var;
    int ITIME, LEVEL, I1, J1, NI, NJ, NLEV;
    std::string out;
    std::string err;
  };
  const std::string no_text;
  const std::string stopped = "Stopped\n";
  // Conditions the reader finds itself print only their records, while netCDF failures also print
  // "Stopped" on standard error. Record 0 passes the reader's checks and netCDF rejects it with
  // NC_EINVALCOORDS. A long x dimension is looked up under its cut name, which no variable has.
  const stop_case cases[] = {
      {"x start beyond the file", "r2.nc", "T", 1, 1, 8, 1, 2, 2, 1, area_out_records("x"), no_text},
      {"record beyond the unlimited time", "r3.nc", "T", 5, 1, 1, 1, 7, 5, 1, area_out_records("time"), no_text},
      {"level beyond the level dimension", "r4.nc", "T", 1, 6, 1, 1, 6, 4, 1, area_out_records("lev"), no_text},
      {"y start beyond after an x clip", "r2.nc", "T", 1, 1, 1, 6, 9, 1, 1, clip_records("x") + area_out_records("y"),
       no_text},
      {"record 0 passes the checks and fails in the read", "r3.nc", "T", 0, 1, 1, 1, 7, 5, 1,
       nc_failure_records("KZread    ", NC_EINVALCOORDS), stopped},
      {"rank 5", "r5.nc", "T", 1, 1, 1, 1, 1, 1, 1, text_records({"KZread ERROR : data field dimension ?"}), no_text},
      {"rank 0", "r0.nc", "T", 1, 1, 1, 1, 1, 1, 1, text_records({"KZread ERROR : data field dimension ?"}), no_text},
      {"y without a coordinate variable", "noy.nc", "T", 1, 1, 1, 1, 7, 5, 1,
       text_records({"Coordinate values not found:" + pad20("y")}) + nc_failure_records("KZread    ", NC_ENOTVAR),
       stopped},
      {"time without a coordinate variable", "notime.nc", "T", 1, 1, 1, 1, 7, 5, 1,
       text_records({"Coordinate values not found:" + pad20("time")}) + nc_failure_records("KZread    ", NC_ENOTVAR),
       stopped},
      {"x dimension name over 20 characters", "long.nc", "T", 1, 1, 1, 1, 4, 3, 1,
       text_records({"Coordinate values not found:a_very_long_x_dimens"}) +
           nc_failure_records("KZread    ", NC_ENOTVAR),
       stopped},
      {"units that are not text", "floatunits.nc", "T", 1, 1, 1, 1, 7, 5, 1, nc_failure_records("KZread", NC_ECHAR),
       stopped},
      {"coordinate variable shorter than its dimension", "shortx.nc", "T", 1, 1, 1, 1, 7, 5, 1,
       nc_failure_records("KZread    ", NC_EEDGE), stopped},
      {"missing variable under the default policy", "r2.nc", padded_text(12, "SMBX   junk"), 1, 1, 1, 1, 2, 2, 1,
       text_records({"Error reading variable: SMBX"}) + nc_failure_records("KZsread", NC_ENOTVAR), stopped},
      {"an id that names no dataset", "", "T", 1, 1, 1, 1, 2, 2, 1,
       text_records({"Error reading variable: T"}) + nc_failure_records("KZsread", NC_EBADID), stopped},
  };
  for (const auto& c : cases) {
    // Each case runs in a child because every one ends the run.
    const child_result r = run_in_child([&] {
      // An empty file name reads from id 0, which names no dataset.
      const int ncid = std::string(c.file).empty() ? 0 : open(c.file);
      read_arrays a(c.NI, c.NJ, c.NLEV);
      KZread(ncid, c.var, c.ITIME, c.LEVEL, c.I1, c.J1, c.NI, c.NJ, c.NLEV, a.x, a.y, a.z, a.units, a.var);
    });
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
  }
}

// The extents are checked before anything is read or written: an extent
// below 1 is named, and so is an array shorter than its extents.
TEST_F(Reader, ExtentsOutOfRangeEndTheRunBeforeAnyWrite) {
  struct extent_case {
    const char* what;
    int ni, nj, nlev;
    std::size_t nx, ny, nz, nvar;  // sizes of VARX, VARY, VARZ, VAR
    std::string err;               // after the head of the message
  };
  // The message for any array shorter than its extents.
  const std::string smaller = "KZread: arrays smaller than NI x NJ x NLEV\n";
  const extent_case cases[] = {
      {"VAR one value short", 7, 5, 1, 7, 5, 1, 7 * 5 - 1, smaller},
      {"VARX one value short", 7, 5, 1, 6, 5, 1, 7 * 5, smaller},
      {"VARZ shorter than NLEV", 7, 5, 2, 7, 5, 1, 7 * 5 * 2, smaller},
      {"NI of 0", 0, 5, 1, 7, 5, 1, 7 * 5, "KZread: extent NI = 0 is below 1\n"},
      {"NJ below 0", 7, -1, 1, 7, 5, 1, 7 * 5, "KZread: extent NJ = -1 is below 1\n"},
      {"NLEV of 0", 7, 5, 0, 7, 5, 1, 7 * 5, "KZread: extent NLEV = 0 is below 1\n"},
      {"NI and NLEV of 0: the first is named", 0, 5, 0, 7, 5, 1, 7 * 5, "KZread: extent NI = 0 is below 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const child_result r = run_in_child([&] {
      // Arrays of exactly the case's sizes, so a short one is caught before use.
      std::vector<float> x(c.nx), y(c.ny), z(c.nz), var(c.nvar);
      padded_text units(8, "");
      KZread(open("r2.nc"), "T", 1, 1, 1, 1, c.ni, c.nj, c.nlev, x, y, z, units, var);
    });
    EXPECT_EQ(r.status, 1);
    // Nothing appears on standard output, because the run ended before any read.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, failure_head() + c.err);
  }
}

}  // namespace
