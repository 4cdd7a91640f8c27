// Text attributes the library reads ("units" in KZread, "title" in
// KZropen) stored as NC_CHAR or, as netCDF4-python stores text with
// characters outside ASCII, as netCDF-4 NC_STRING.
#include <gtest/gtest.h>

#include <netcdf.h>

#include <string>
#include <vector>

#include "child_process.hpp"
#include "kz_settings.hpp"
#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "read_fixture.hpp"

using namespace fieldio;
using namespace std::string_literals;

namespace {

// How the attribute is stored in the fixture.
enum class stored { text, one_string, two_strings, one_float };

struct stored_attribute {
  stored kind;
  std::string value;
};

// Puts `name` on `varid` (NC_GLOBAL for the file) as `a` says.
void put_attribute(int ncid, int varid, const char* name, const stored_attribute& a) {
  const char* strings[] = {a.value.c_str(), "second"};
  const float number = 1.0f;
  switch (a.kind) {
    case stored::text:
      nc_check(nc_put_att_text(ncid, varid, name, a.value.size(), a.value.c_str()), "put text");
      break;
    case stored::one_string:
      nc_check(nc_put_att_string(ncid, varid, name, 1, strings), "put string");
      break;
    case stored::two_strings:
      nc_check(nc_put_att_string(ncid, varid, name, 2, strings), "put strings");
      break;
    case stored::one_float:
      nc_check(nc_put_att_float(ncid, varid, name, NC_FLOAT, 1, &number), "put float");
      break;
  }
}

// A netCDF-4 file with the 3 x 2 variable "T" on y, x and their coordinate
// variables; its "units" and the global "title" stored as given.
void write_file(const std::string& path, const stored_attribute& units, const stored_attribute& title) {
  write_fixture(path, "T", {{"y", 2}, {"x", 3}}, std::vector<float>(6, 1.0f), "", 0, NC_CLOBBER | NC_NETCDF4);
  redefine(path, [&](int ncid) {
    int varid;
    nc_check(nc_inq_varid(ncid, "T", &varid), "varid");
    put_attribute(ncid, varid, "units", units);
    put_attribute(ncid, NC_GLOBAL, "title", title);
  });
}

using TextAttributes = library_test;

// The read texts: the same padding and cutting to the caller's length
// whichever way the text is stored, ending at a NUL as ncdump shows it.
// "°C" is three bytes in UTF-8.
TEST_F(TextAttributes, OneStringReadsAsText) {
  struct text_case {
    const char* what;
    stored_attribute attribute;
    std::size_t width;
    std::string read;
  };
  const text_case cases[] = {
      {"NC_CHAR", {stored::text, "K"}, 6, "K     "},
      {"one NC_STRING outside ASCII", {stored::one_string, "°C"}, 6, "°C   "},
      {"one NC_STRING cut to the caller's length", {stored::one_string, "kg m-2 s-1"}, 6, "kg m-2"},
      {"one empty NC_STRING", {stored::one_string, ""}, 4, "    "},
      // As C writers store texts with their closing NUL, and as netCDF-4
      // may hold an empty text: the text ends at the first NUL.
      {"NC_CHAR with its closing NUL", {stored::text, "K\0"s}, 6, "K     "},
      {"NC_CHAR title with its closing NUL", {stored::text, "My title\0"s}, 10, "My title  "},
      {"NC_CHAR with more after its first NUL", {stored::text, "K\0junk"s}, 6, "K     "},
      {"NC_CHAR of one NUL, an empty text", {stored::text, "\0"s}, 4, "    "},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("text" + std::to_string(++n) + ".nc");
    write_file(path, c.attribute, c.attribute);

    int ncid = 0;
    padded_text title(c.width, "junk");
    KZropen(padded_text(200, path), ncid, title);
    EXPECT_EQ(title.view(), c.read);

    std::vector<float> x(3), y(2), z(1), var(6);
    padded_text units(c.width, "junk");
    testing::internal::CaptureStdout();
    KZread(ncid, "T", 1, 1, 1, 1, 3, 2, 1, x, y, z, units, var);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(units.view(), c.read);
    KZclose(ncid);
  }
}

// Several strings, or a number, are no text: "units" stops the read with
// netCDF's report, while a "title" of that kind leaves TITLE blank.
TEST_F(TextAttributes, SeveralStringsOrANumberKeepTheirReports) {
  const stored_attribute not_text[] = {{stored::two_strings, "°C"}, {stored::one_float, ""}};
  int n = 0;
  for (const auto& a : not_text) {
    SCOPED_TRACE(n);
    const std::string path = dir.file("not_text" + std::to_string(++n) + ".nc");
    write_file(path, a, a);

    int ncid = 0;
    padded_text title(6, "junk");
    KZropen(padded_text(200, path), ncid, title);
    EXPECT_EQ(title.view(), "      ");
    KZclose(ncid);

    const child_result r = run_in_child([&] {
      int id = 0;
      padded_text ignored(6, "");
      KZropen(padded_text(200, path), id, ignored);
      std::vector<float> x(3), y(2), z(1), var(6);
      padded_text units(6, "");
      KZread(id, "T", 1, 1, 1, 1, 3, 2, 1, x, y, z, units, var);
    });
    expect_ending(r, nc_failure_records("KZread", NC_ECHAR), "Stopped\n");
  }
}

}  // namespace
