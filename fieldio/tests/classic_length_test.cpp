// Classic-format files (CDF-1, CDF-2, CDF-5) shorter than their header
// declares are refused when they are opened: netCDF itself would read the
// missing end as zeros.
#include <gtest/gtest.h>

#include <netcdf.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "classic_header.hpp"
#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "read_fixture.hpp"

using namespace fieldio;

namespace {

constexpr int fixture_records = 3;
constexpr std::size_t field_bytes = 2 * 3 * sizeof(float);  // T(y, x), the last fixed variable

struct classic_kind {
  const char* what;
  int format;       // creation mode of the netCDF C API
  int record_vars;  // 0, 1 or 2
  // Bytes of one record: a single record variable of 3 shorts is not
  // padded; beside a float field the same variable is padded to 8 bytes.
  std::size_t record_size;
};

const classic_kind kinds[] = {
    {"CDF-1, fixed variables only", NC_CLOBBER, 0, 0},
    {"CDF-1, one record variable", NC_CLOBBER, 1, 6},
    {"CDF-1, two record variables", NC_CLOBBER, 2, 24 + 8},
    {"CDF-2, fixed variables only", NC_CLOBBER | NC_64BIT_OFFSET, 0, 0},
    {"CDF-2, one record variable", NC_CLOBBER | NC_64BIT_OFFSET, 1, 6},
    {"CDF-2, two record variables", NC_CLOBBER | NC_64BIT_OFFSET, 2, 24 + 8},
    {"CDF-5, fixed variables only", NC_CLOBBER | NC_64BIT_DATA, 0, 0},
    {"CDF-5, one record variable", NC_CLOBBER | NC_64BIT_DATA, 1, 6},
    {"CDF-5, two record variables", NC_CLOBBER | NC_64BIT_DATA, 2, 24 + 8},
};

// x(x), y(y) and the float field T(y, x) = grid values, then the record
// variables: R(time, x) of shorts alone, or R(time, y, x) of floats and
// S(time, x) of shorts; three records.
void write_classic(const std::string& path, const classic_kind& kind) {
  int ncid, time, y, x, vx, vy, vt;
  nc_check(nc_create(path.c_str(), kind.format, &ncid), "create");
  if (kind.record_vars > 0) nc_check(nc_def_dim(ncid, "time", NC_UNLIMITED, &time), "time");
  nc_check(nc_def_dim(ncid, "y", 2, &y), "y");
  nc_check(nc_def_dim(ncid, "x", 3, &x), "x");
  const int yx[] = {y, x};
  nc_check(nc_def_var(ncid, "x", NC_FLOAT, 1, &x, &vx), "var x");
  nc_check(nc_def_var(ncid, "y", NC_FLOAT, 1, &y, &vy), "var y");
  nc_check(nc_def_var(ncid, "T", NC_FLOAT, 2, yx, &vt), "var T");
  int vr = -1, vs = -1;
  const int tx[] = {time, x};
  const int tyx[] = {time, y, x};
  if (kind.record_vars == 1) nc_check(nc_def_var(ncid, "R", NC_SHORT, 2, tx, &vr), "var R");
  if (kind.record_vars == 2) {
    nc_check(nc_def_var(ncid, "R", NC_FLOAT, 3, tyx, &vr), "var R");
    nc_check(nc_def_var(ncid, "S", NC_SHORT, 2, tx, &vs), "var S");
  }
  nc_check(nc_enddef(ncid), "enddef");
  nc_check(nc_put_var_float(ncid, vx, ramp(3).data()), "put x");
  nc_check(nc_put_var_float(ncid, vy, ramp(2).data()), "put y");
  nc_check(nc_put_var_float(ncid, vt, grid_values({{"y", 2}, {"x", 3}}).data()), "put T");
  for (std::size_t r = 0; r < fixture_records; ++r) {
    const std::vector<short> shorts = {1, 2, 3};
    const std::size_t start[] = {r, 0, 0};
    const std::size_t row[] = {1, 3};
    const std::size_t field[] = {1, 2, 3};
    if (kind.record_vars == 1) nc_check(nc_put_vara_short(ncid, vr, start, row, shorts.data()), "put R");
    if (kind.record_vars == 2) {
      nc_check(nc_put_vara_float(ncid, vr, start, field, ramp(6).data()), "put R");
      nc_check(nc_put_vara_short(ncid, vs, start, row, shorts.data()), "put S");
    }
  }
  nc_check(nc_close(ncid), "close");
}

std::size_t file_size(const std::string& path) { return static_cast<std::size_t>(std::filesystem::file_size(path)); }

void cut_to(const std::string& path, std::size_t length) { std::filesystem::resize_file(path, length); }

void append_bytes(const std::string& path, std::size_t n) {
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(n, '\x7f');
}

// The whole field T through cf_read2d.
std::vector<float> read_field(const std::string& path) {
  std::vector<float> var(6, -999.0f);
  cf_read2d(path, "T", 1, 3, 2, 1, var);
  return var;
}

// The report of an open that a truncated file stops.
std::string truncated_records(const std::string& path, const char* routine, std::size_t length, std::size_t declared) {
  return text_records({"Error opening file: " + path, std::string("IN ROUTINE ") + routine,
                       "File " + path + " is truncated:",
                       "  " + std::to_string(length) + " bytes, its header declares " + std::to_string(declared) +
                           " bytes"});
}

using ClassicLength = library_test;

// The header's declared length is the length that netCDF gives the file,
// for each classic format and record layout.
TEST_F(ClassicLength, HeaderDeclaresTheLengthOfTheWholeFile) {
  for (const classic_kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const std::string path = dir.file("f.nc");
    write_classic(path, kind);
    const classic_header h = read_classic_header(path);
    ASSERT_TRUE(h.ok) << h.problem;
    EXPECT_EQ(h.file_length, file_size(path));
    EXPECT_EQ(h.layout.declared_length(), file_size(path));
    EXPECT_EQ(h.layout.record_variables, kind.record_vars);
    if (kind.record_vars > 0) {
      EXPECT_EQ(h.layout.records, static_cast<std::uint64_t>(fixture_records));
      EXPECT_EQ(h.layout.record_size, kind.record_size);
      EXPECT_EQ(h.layout.record_begin + fixture_records * kind.record_size, file_size(path));
    } else {
      EXPECT_EQ(h.layout.fixed_end, file_size(path));
    }
  }
}

TEST_F(ClassicLength, CompleteFilesAreRead) {
  struct complete_case {
    const char* what;
    std::size_t extra_bytes;
  };
  const complete_case cases[] = {{"as written", 0}, {"with bytes after its end", 100}};
  for (const classic_kind& kind : kinds) {
    for (const complete_case& c : cases) {
      SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
      reset_library_state();
      const std::string path = dir.file("f.nc");
      write_classic(path, kind);
      append_bytes(path, c.extra_bytes);
      testing::internal::CaptureStdout();
      const std::vector<float> values = read_field(path);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(values, grid_values({{"y", 2}, {"x", 3}}));
      reset_library_state();
    }
  }
}

// Every cut of the data stops the open, before any value is read, with
// both lengths.
TEST_F(ClassicLength, TruncatedDataStopsTheOpen) {
  struct cut_case {
    const char* what;
    bool records;                                                   // for files with record variables
    std::size_t (*cut)(std::size_t length, std::size_t record_size);  // bytes removed from the end
  };
  const cut_case cuts[] = {
      {"one byte short", false, [](std::size_t, std::size_t) -> std::size_t { return 1; }},
      {"one byte short", true, [](std::size_t, std::size_t) -> std::size_t { return 1; }},
      {"the last variable missing", false, [](std::size_t, std::size_t) { return field_bytes; }},
      {"the last variable cut short", false, [](std::size_t, std::size_t) { return field_bytes / 2; }},
      {"the last record missing", true, [](std::size_t, std::size_t rec) { return rec; }},
      {"the last record cut short", true, [](std::size_t, std::size_t rec) { return rec / 2; }},
      {"every record missing", true, [](std::size_t, std::size_t rec) { return fixture_records * rec; }},
  };
  for (const classic_kind& kind : kinds) {
    for (const cut_case& c : cuts) {
      if (c.records != (kind.record_vars > 0)) continue;
      SCOPED_TRACE(std::string(kind.what) + ": " + c.what);
      const std::string path = dir.file("f.nc");
      write_classic(path, kind);
      const std::size_t length = file_size(path);
      const std::size_t cut = length - c.cut(length, kind.record_size);
      cut_to(path, cut);
      const child_result r = run_in_child([&] {
        read_field(path);
        std::printf("read\n");
      });
      expect_ending(r, truncated_records(path, "KZropen", cut, length), "Stopped\n");
    }
  }
}

// A header cut short is refused too: by netCDF's own open when it notices,
// else by the check.
TEST_F(ClassicLength, TruncatedHeaderStopsTheOpen) {
  for (const classic_kind& kind : kinds) {
    for (std::size_t cut : {2, 7, 40, 64, 100}) {
      SCOPED_TRACE(std::string(kind.what) + ": header cut to " + std::to_string(cut) + " bytes");
      const std::string path = dir.file("f.nc");
      write_classic(path, kind);
      ASSERT_LT(cut, read_classic_header(path).layout.header_end);
      cut_to(path, cut);
      int ncid = -1;
      const int status = nc_open(path.c_str(), NC_NOWRITE, &ncid);
      if (status == NC_NOERR) nc_close(ncid);
      const std::string expected =
          status != NC_NOERR
              ? text_records({"Error opening file: " + path}) + nc_failure_records("KZropen", status)
              : text_records({"Error opening file: " + path, "IN ROUTINE KZropen",
                              "File " + path + " cannot be used:",
                              "  its header is truncated: the file ends at " + std::to_string(cut) + " bytes"});
      const child_result r = run_in_child([&] {
        read_field(path);
        std::printf("read\n");
      });
      expect_ending(r, expected, "Stopped\n");
    }
  }
}

// The same check guards the opens for writing; the refused file is left as
// it was (netCDF would pad it with zeros to its declared length on close).
TEST_F(ClassicLength, OpenForWritingAlsoRefusesATruncatedFile) {
  const std::string path = dir.file("w.nc");
  write_classic(path, kinds[1]);
  const std::size_t length = file_size(path);
  cut_to(path, length - 1);
  const child_result r = run_in_child([&] {
    int id = 0;
    KZwopen(path, id);
    std::printf("opened\n");
  });
  expect_ending(r, truncated_records(path, "KZwopen", length - 1, length), "Stopped\n");
  EXPECT_EQ(file_size(path), length - 1);
}

}  // namespace
