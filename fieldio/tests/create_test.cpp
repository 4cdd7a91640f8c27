// KZscreate: the layout of the created file, the attributes of its
// variables and the failure records.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "kz_screate.hpp"
#include "kz_settings.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "netcdf_fixture.hpp"

namespace {

using fieldio::KZscreate;
using names = std::vector<std::string>;

constexpr int test_maxval = 5;  // value slots per dimension in these definitions

// The arguments of one KZscreate call, built up by the test.
struct definition {
  std::string title = "Test file";
  std::vector<int> sizes;
  std::vector<padded_text> dim_names, dim_units;
  std::vector<float> values;  // test_maxval per dimension
  std::vector<padded_text> var_names, var_dims, var_units, var_long;
  std::vector<padded_text> att_names{padded_text(13, "actual_range")};
  std::vector<int> att_counts{2};
  int ndim_override = -2;  // -2: the number of dimensions given
  int nvar_override = -1;  // -1: the number of variables given
  int natt_override = -1;  // -1: the number of list entries given

  definition& dim(const std::string& name, const std::string& units, std::vector<float> vals, int size = -1) {
    sizes.push_back(size < 0 ? static_cast<int>(vals.size()) : size);
    dim_names.emplace_back(13, name);
    dim_units.emplace_back(31, units);
    vals.resize(test_maxval, -1.0f);
    values.insert(values.end(), vals.begin(), vals.end());
    return *this;
  }
  definition& var(const std::string& name, const std::string& long_name, const std::string& units,
                  const names& slots) {
    var_names.emplace_back(13, name);
    for (const auto& s : slots) var_dims.emplace_back(13, s);
    var_units.emplace_back(31, units);
    var_long.emplace_back(50, long_name);
    return *this;
  }
  definition& list(std::vector<std::pair<std::string, int>> entries) {
    att_names.clear();
    att_counts.clear();
    for (const auto& [name, count] : entries) {
      att_names.emplace_back(13, name);
      att_counts.push_back(count);
    }
    return *this;
  }
  int create(const std::string& path) {
    int id = -1;
    const int ndim = ndim_override != -2 ? ndim_override : static_cast<int>(sizes.size()) - 1;
    const int nvar = nvar_override >= 0 ? nvar_override : static_cast<int>(var_names.size());
    const int natt = natt_override >= 0 ? natt_override : static_cast<int>(att_names.size());
    KZscreate(padded_text(200, path), padded_text(200, title), ndim, sizes, test_maxval, dim_names, dim_units,
              values, 300, nvar, var_names, var_dims, var_units, var_long, natt, att_names, att_counts, id);
    return id;
  }
  // Creates and closes the file.
  void make(const std::string& path) { fieldio::KZclose(create(path)); }
};

// time (2 records), x (3), y (2), lev (2).
definition four_dims() {
  definition d;
  d.dim("time", "days since 2000-01-01", {10.0f, 20.0f})
      .dim("x", "km", {1.0f, 2.0f, 3.0f})
      .dim("y", "km", {-5.0f, 5.0f})
      .dim("lev", "sigma_level", {0.5f, 1.0f});
  return d;
}

TEST(KZscreate, LayoutOfDimensionsAndVariables) {
  scratch_dir dir;
  const std::string path = dir.file("layout.nc");
  definition d = four_dims();
  d.var("T3D", "temperature", "K", {"x", "y", "lev", "time"})
      .var("SMB", "surface mass balance", "kg m-2", {"x", "y", "-", "time"})
      .var("SCAL", "a scalar", "1", {" ", "-", "", " time"})
      .var("YX", "swapped", "1", {"y", "x", "-", "-"});
  const int id = d.create(path);
  // Returned in data mode: entering define mode works.
  EXPECT_EQ(nc_redef(id), NC_NOERR);
  EXPECT_EQ(nc_enddef(id), NC_NOERR);
  fieldio::KZclose(id);

  nc_peek f(path);
  EXPECT_EQ(f.format(), NC_FORMAT_CLASSIC);
  EXPECT_EQ(f.dims(), (names{"time", "x", "y", "lev"}));
  EXPECT_EQ(f.dim_length("time"), 2u);
  EXPECT_FALSE(f.is_unlimited("time"));
  EXPECT_EQ(f.dim_length("x"), 3u);
  EXPECT_EQ(f.vars(), (names{"time", "x", "y", "lev", "T3D", "SMB", "SCAL", "YX"}));
  // netCDF order is the slot order reversed.
  EXPECT_EQ(f.var_dims("T3D"), (names{"time", "lev", "y", "x"}));
  EXPECT_EQ(f.var_dims("SMB"), (names{"time", "y", "x"}));
  EXPECT_EQ(f.var_dims("SCAL"), names{});
  EXPECT_EQ(f.var_dims("YX"), (names{"x", "y"}));
  for (const auto& v : f.vars()) EXPECT_EQ(f.var_type(v), NC_FLOAT) << v;

  EXPECT_EQ(read_back(path, "time"), (std::vector<float>{10.0f, 20.0f}));
  EXPECT_EQ(read_back(path, "x"), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(read_back(path, "y"), (std::vector<float>{-5.0f, 5.0f}));
  for (float v : read_back(path, "SMB")) EXPECT_EQ(v, NC_FILL_FLOAT);

  EXPECT_EQ(f.atts("lev"), (names{"units", "long_name", "standard_name"}));
  EXPECT_EQ(f.text_att("lev", "units"), "sigma_level");  // no "positive" on coordinates
  EXPECT_EQ(f.text_att("lev", "long_name"), "lev");
  EXPECT_EQ(f.text_att("time", "units"), "days since 2000-01-01");
  EXPECT_EQ(f.text_att("time", "standard_name"), "time");

  EXPECT_EQ(f.atts(""), (names{"title", "institution", "history", "netcdf"}));
  EXPECT_EQ(f.text_att("", "title"), "Test file");
  EXPECT_EQ(f.text_att("", "institution"), fieldio::varsize_cut(fieldio::institution_text()));
  EXPECT_EQ(f.text_att("", "netcdf"), fieldio::varsize_cut(padded_text(nc_inq_libvers())));
  const std::string history = f.text_att("", "history");
  EXPECT_EQ(history.size(), 45u);
  // The library's version, then the local date and time as ctime gives them.
  const std::regex history_form(R"(libKZ \(2005\.04\.08\) - [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4})");
  EXPECT_TRUE(std::regex_match(history, history_form)) << history;
}

TEST(KZscreate, DataVariableAttributes) {
  struct var_case {
    const char* name;
    const char* units;
    const char* long_name;
    bool positive;
    const char* standard_name;
  };
  const var_case cases[] = {
      {"S1", "[sigma]", "sigma one", true, "sigma_one"},
      {"S2", "sigma_level", "Surface mass (balance)/x.y", true, "Surface_mass__balance__x_y"},
      {"S3", "Sigma_level", "a-b,c", false, "a-b,c"},
      {"S4", "m", "kept   dropped", false, "kept"},
      {"S5", "", "", false, ""},
  };
  scratch_dir dir;
  const std::string path = dir.file("atts.nc");
  definition d = four_dims();
  for (const auto& c : cases) d.var(c.name, c.long_name, c.units, {"x", "y", "lev", "time"});
  // "[var]_range" not in the last entry requests nothing.
  d.list({{"valid_range_x", 0},
          {"actual_range", 2},
          {"one", 1},
          {"three", 3},
          {" blank", 2},
          {"[var]_range", 2},
          {"last", 1}});
  fieldio::KZparam("RESET_PARAMS_", 1.0f);
  fieldio::KZparam("VALID_RANGE_MIN", -50.0f);
  fieldio::KZparam("VALID_RANGE_MAX", 75.5f);
  d.make(path);
  fieldio::KZparam("RESET_PARAMS_", 1.0f);

  nc_peek f(path);
  EXPECT_EQ(f.dims(), (names{"time", "x", "y", "lev"}));
  EXPECT_EQ(f.vars().size(), 4u + std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const var_case& c = cases[i];
    SCOPED_TRACE(c.name);
    names expected{"units"};
    if (c.positive) expected.push_back("positive");
    for (const char* n : {"long_name", "standard_name", "valid_range", "actual_range", "one", "last"})
      expected.push_back(n);
    EXPECT_EQ(f.atts(c.name), expected);
    EXPECT_EQ(f.text_att(c.name, "units"), c.units);
    if (c.positive) {
      EXPECT_EQ(f.text_att(c.name, "positive"), "down");
    }
    EXPECT_EQ(f.text_att(c.name, "long_name"), fieldio::varsize_cut(padded_text(50, c.long_name)));
    EXPECT_EQ(f.text_att(c.name, "standard_name"), c.standard_name);
    // The caller's long names come back replaced up to their cut, the rest as given.
    const std::string given = c.long_name;
    EXPECT_EQ(d.var_long[i].trimmed(), c.standard_name + given.substr(std::string(c.standard_name).size()));
    EXPECT_EQ(f.float_att(c.name, "valid_range"), (std::vector<float>{-50.0f, 75.5f}));
    EXPECT_EQ(f.float_att(c.name, "actual_range"), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(f.float_att(c.name, "one"), (std::vector<float>{0.0f}));
  }
}

TEST(KZscreate, FirstCallResetComesBeforeTheValidRange) {
  scratch_dir dir;
  const std::string path = dir.file("reset.nc");
  definition d = four_dims();
  d.var("V", "v", "1", {"x", "-", "-", "-"}).list({{"valid_range", 2}});
  // A setting made before the run's first reset does not survive it.
  const child_result r = run_in_child([&] {
    fieldio::LSTART() = true;
    fieldio::KZparam("VALID_RANGE_MIN", 5.0f);
    d.create(path);
  });
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  nc_peek f(path);
  EXPECT_EQ(f.float_att("V", "valid_range"), (std::vector<float>{-1.0E20f, 1.0E20f}));
}

TEST(KZscreate, LevelRangesFromTheLastEntry) {
  scratch_dir dir;
  const std::string path = dir.file("ranges.nc");
  definition d = four_dims();
  d.var("T3D", "temperature", "K", {"x", "y", "lev", "time"})
      .var("SMB", "surface mass balance", "kg m-2", {"x", "y", "-", "time"})
      .list({{"actual_range", 2}, {"[var]_range", 0}});
  d.make(path);

  nc_peek f(path);
  EXPECT_EQ(f.dims(), (names{"time", "x", "y", "lev", "MinMax"}));
  EXPECT_EQ(f.dim_length("MinMax"), 2u);
  EXPECT_EQ(f.vars(), (names{"time", "x", "y", "lev", "T3D_range", "T3D", "SMB"}));
  EXPECT_EQ(f.var_dims("T3D_range"), (names{"MinMax", "lev"}));
  EXPECT_TRUE(f.atts("T3D_range").empty());
  EXPECT_EQ(f.atts("T3D"), (names{"units", "long_name", "standard_name", "actual_range"}));
  for (float v : read_back(path, "T3D_range")) EXPECT_EQ(v, NC_FILL_FLOAT);
}

TEST(KZscreate, UnlimitedTimeWithALongerName) {
  scratch_dir dir;
  const std::string path = dir.file("unlimited.nc");
  definition d;
  d.dim("time_counter", "hours", {}, 0).dim("x", "km", {1.0f, 2.0f});
  d.var("SMB", "smb", "kg", {"x", "-", "-", "time"});
  d.make(path);

  nc_peek f(path);
  EXPECT_EQ(f.dims(), (names{"time", "x"}));
  EXPECT_TRUE(f.is_unlimited("time"));
  EXPECT_EQ(f.dim_length("time"), 0u);
  EXPECT_EQ(f.var_dims("SMB"), (names{"time", "x"}));
  EXPECT_EQ(f.text_att("time", "long_name"), "time_counter");
  EXPECT_EQ(f.text_att("time", "standard_name"), "time_counter");
}

struct failure_case {
  const char* label;
  std::function<void(definition&)> change;
  std::string out;
  std::string err;
  bool file_made;
};

// The stop of a caller's table that is too short.
std::string short_table(const std::string& table) {
  return failure_head() + "KZscreate (" + table + "): array smaller than its stated extents\n";
}

// Drops the last entry of one of d's tables while the counts stay those of
// the full definition (two variables, two list entries).
template <class T>
void shorten(definition& d, std::vector<T>& table) {
  d.var("V", "v", "1", {"x", "y", "-", "time"}).var("W", "w", "1", {"x", "-", "-", "time"});
  d.list({{"actual_range", 2}, {"valid_range", 2}});
  d.ndim_override = static_cast<int>(d.sizes.size()) - 1;
  d.nvar_override = static_cast<int>(d.var_names.size());
  d.natt_override = static_cast<int>(d.att_names.size());
  table.pop_back();
}

TEST(KZscreate, FailureRecordsAndStops) {
  const failure_case cases[] = {
      {"slot naming no dimension", [](definition& d) { d.var("V", "v", "1", {"x", "lat", "-", "time"}); },
       " KZscreate-ERROR: Dimension not found:lat\n", "", true},
      {"time slot under the long name",
       [](definition& d) {
         d.dim_names[0] = "time_counter";
         d.var("V", "v", "1", {"x", "-", "-", "time_counter"});
       },
       " KZscreate-ERROR: Dimension not found:time_counter\n", "", true},
      {"first dimension not time", [](definition& d) { d.dim_names[0] = "Time"; },
       " Sorry, NAMdim(0) must be 'time' .\n", "", true},
      {"too many dimensions", [](definition& d) { d.ndim_override = 101; },
       " KZscreate - Error: so much dimensions ?         101\n", "", false},
      {"no dimension", [](definition& d) { d.ndim_override = -1; },
       " KZscreate - Error: no time dimension, NDIM =          -1\n", "", false},
      {"empty attribute list", [](definition& d) { d.list({}); },
       " KZscreate - Error: empty attribute list, NATT =           0\n", "", false},
      {"more values than MAXVAL", [](definition& d) { d.sizes[1] = test_maxval + 1; },
       " KZscreate - Error: more values than MAXVAL for dimension           1\n", "", false},
      {"empty variable name", [](definition& d) { d.var("", "v", "1", {"x", "-", "-", "-"}); },
       nc_failure_records("KZscreate (field)", NC_EBADNAME), "Stopped\n", true},
      {"second unlimited dimension", [](definition& d) { d.sizes[0] = d.sizes[1] = 0; },
       nc_failure_records("KZscreate", NC_EUNLIMIT), "Stopped\n", true},
      {"range variable name too long",
       [](definition& d) {
         d.var_names.emplace_back(30, "ABCDEFGHIJKLMNOPQRSTUVWXY");
         for (const char* s : {"x", "y", "lev", "time"}) d.var_dims.emplace_back(13, s);
         d.var_units.emplace_back(31, "1");
         d.var_long.emplace_back(50, "long");
         d.list({{"[var]_range", 0}});
       },
       " KZscreate - Error: range variable name too long:ABCDEFGHIJKLMNOPQRSTUVWXY_range\n", "", true},
      // A caller's table shorter than NDIM, NVAR or NATT say: refused before
      // anything is created, never read past its end.
      {"DIMSIZE short of NDIM", [](definition& d) { shorten(d, d.sizes); }, "", short_table("DIMSIZE"), false},
      {"NAMdim short of NDIM", [](definition& d) { shorten(d, d.dim_names); }, "", short_table("NAMdim"), false},
      {"DIMUNITS short of NDIM", [](definition& d) { shorten(d, d.dim_units); }, "", short_table("DIMUNITS"), false},
      {"DIMVAL short of MAXVAL values for the last dimension", [](definition& d) { shorten(d, d.values); }, "",
       short_table("DIMVAL"), false},
      {"VARNAME short of NVAR", [](definition& d) { shorten(d, d.var_names); }, "", short_table("VARNAME"), false},
      {"VARDIMS short of 4 slots per variable", [](definition& d) { shorten(d, d.var_dims); }, "",
       short_table("VARDIMS"), false},
      {"VARUNITS short of NVAR", [](definition& d) { shorten(d, d.var_units); }, "", short_table("VARUNITS"), false},
      {"VARLONG short of NVAR", [](definition& d) { shorten(d, d.var_long); }, "", short_table("VARLONG"), false},
      {"ATTNAME short of NATT", [](definition& d) { shorten(d, d.att_names); }, "", short_table("ATTNAME"), false},
      {"ATTNVAL short of NATT", [](definition& d) { shorten(d, d.att_counts); }, "", short_table("ATTNVAL"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    scratch_dir dir;
    const std::string path = dir.file("fail.nc");
    definition d = four_dims();
    c.change(d);
    expect_ending(run_in_child([&] { d.create(path); }), c.out, c.err);
    EXPECT_EQ(std::filesystem::exists(path), c.file_made);
    // What a failure after the creation leaves opens as a netCDF file like
    // any other: only the exit status tells it apart.
    if (c.file_made) {
      int id = 0;
      EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR);
      nc_close(id);
    }
  }
}

TEST(KZscreate, FailedFloatAttributeStillFinishesTheFile) {
  scratch_dir dir;
  const std::string path = dir.file("finished.nc");
  definition d = four_dims();
  d.var("V", "v", "1", {"x", "y", "-", "time"}).list({{"bad/name", 2}, {"actual_range", 2}});
  // A name netCDF rejects: the stop comes only after the file is finished.
  expect_ending(run_in_child([&] { d.create(path); }), "", "KZscreate : Sorry, an error occured.\n");
  nc_peek f(path);
  EXPECT_EQ(f.atts("V"), (names{"units", "long_name", "standard_name", "actual_range"}));
  EXPECT_EQ(f.atts(""), (names{"title", "institution", "history", "netcdf"}));
  EXPECT_EQ(read_back(path, "x"), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST(KZscreate, UncreatableFileIsANetcdfFailure) {
  scratch_dir dir;
  definition d = four_dims();
  expect_ending(run_in_child([&] { d.create(dir.file("no/such/dir.nc")); }), nc_failure_records("KZscreate", ENOENT),
                "Stopped\n");
}

}  // namespace
