/*
 * Tests the station-table reader and the whole read_obs step. Each runs in a child process inside
 * a scratch directory that holds data.csv and, for read_obs, a small bedmap2.nc. Most cases fill
 * the Bedmap neighbourhood and set its pixel (11, 11), where the -90 latitude stations land. They
 * then compare the child's output: the reader's progress records, then "--" and a dump of each
 * kept station as "num name|lat lon sh obs|start year month day end year month day|class". Error
 * cases compare the exit status and standard error instead.
 */
#include <gtest/gtest.h>

#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "netcdf_fixture.hpp"
#include "phases.hpp"
#include "read_obs.hpp"
#include "reader_fixture.hpp"

namespace obsmatch {
namespace {

using testing_support::dump_stations;
using testing_support::fill_neighbourhood;
using testing_support::neighbourhood_n;
using testing_support::write_text;

// The reader skips the first line whatever it holds; the error cases use a bare "h".
const std::string header = "num,name,lat,lon,sh,obs,method,yr1,mm1,yr2,mm2\n";
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// Reads a whole file; a file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs read_station_table on `csv` in a scratch directory, the pole pixel
// (11, 11) of the neighbourhood holding `pole_sh` and `pole_mask`; the
// child prints "--" and the station dump after the reader's records.
child_result read_in_child(const std::string& csv, float pole_sh = 1111.0f, float pole_mask = 1.0f,
                           int stations = 8) {
  scratch_dir dir;
  write_text(dir.file("data.csv"), csv);
  return run_in_child([&] {
    // The child works inside the scratch directory, where data.csv lies; status 99 marks a failed
    // chdir.
    if (chdir(dir.path().c_str()) != 0) std::_Exit(99);
    // `stations` sets how many kept records the table can hold; RecordBeyondTheCapacity passes 2.
    obsmatch_tables t(small_extents{.stations = stations, .bedmap_n = neighbourhood_n});
    fill_neighbourhood(t.bm);
    t.bm.b_sh(11, 11) = pole_sh;
    t.bm.b_mask(11, 11) = pole_mask;
    open_run_log(t);
    read_station_table(t);
    std::printf("--\n%s", dump_stations(t).c_str());
  });
}

// The dump part of a child's output.
std::string dump_part(const child_result& r) {
  // Output before "--" holds the progress records. A child that ended before printing the marker
  // yields "<no dump>", which no expected dump matches.
  const auto at = r.out.find("--\n");
  return at == std::string::npos ? "<no dump>" : r.out.substr(at + 3);
}

struct table_case {
  const char* name;
  std::string records;  // after the header
  std::string dump;     // expected stations
  float pole_sh = 1111.0f;
  float pole_mask = 1.0f;
};

// As the cases show, commas or blanks separate values, and single quotes keep commas, blanks and
// double quotes inside a name. A record may run over several lines and blank lines are skipped.
// Values past the eleventh are dropped, and an incomplete last record is discarded.
TEST(ReadStationTable, RecordsToStations) {
  // Ninety characters, so the dump shows the cut to the first 80.
  const std::string long_name(90, 'n');
  // A slot keeps the values of a record that was read but dropped. An empty name reuses "Old", and
  // the slash ends record 111 early, so it takes month 3, end year 2001 and month 5 from record
  // 110. In a fresh slot an empty value is 0. A repeat count n*v fills n values, so "3*" leaves
  // mm2 at 0 and its two other values fall past the eleventh.
  const table_case cases[] = {
      {"plain record", "101,Dome_C,-90,0,3233,25.5,core,1990,1,2000,12\n",
       "101 Dome_C|-90 0 3233 25.5|1990 1 1 2000 12 31|1\n"},
      {"quoted name, blank separators", "102 'Dome C, \"site\"' -90.0 0 3233 2.5e1 core 1990 1 2000 12\n",
       "102 Dome C, \"site\"|-90 0 3233 25|1990 1 1 2000 12 31|1\n"},
      {"record over lines, blank line between records",
       "103,Split,-90,0,\n3233,25.5,core,\n1990,1,\n2000,12\n\n104,B,-90,0,10,1,m,1990,1,2000,12\n",
       "103 Split|-90 0 3233 25.5|1990 1 1 2000 12 31|1\n104 B|-90 0 10 1|1990 1 1 2000 12 31|1\n"},
      {"twelfth value ignored", "105,A,-90,0,10,1,m,1990,1,2000,12,extra,99\n106,B,-90,0,10,1,m,1990,1,2000,12\n",
       "105 A|-90 0 10 1|1990 1 1 2000 12 31|1\n106 B|-90 0 10 1|1990 1 1 2000 12 31|1\n"},
      {"empty name keeps the dropped record's name",
       "107,Old,-90,0,10,1,m,1986,1,2000,12\n108,,-90,0,10,1,m,1990,1,2000,12\n",
       "108 Old|-90 0 10 1|1990 1 1 2000 12 31|1\n"},
      {"empty value in a fresh slot is zero", "109,E,-90,0,,1,m,1990,1,2000,12\n", "109 E|-90 0 0 1|1990 1 1 2000 12 31|1\n"},
      {"slash keeps the rest of a dropped record", "110,D,-80,45,10,1,m,1980,3,2001,5\n111,S,-90,0,20,2,m,1990/\n",
       "111 S|-90 0 20 2|1990 3 1 2001 5 31|1\n"},
      {"repeat counts", "112,R,2*-90,2*7,m,1990,1,2000,3*\n", "112 R|-90 -90 7 7|1990 1 1 2000 0 31|1\n"},
      {"incomplete last record dropped", "113,A,-90,0,10,1,m,1990,1,2000,12\n114,B,-90,0\n",
       "113 A|-90 0 10 1|1990 1 1 2000 12 31|1\n"},
      {"name cut to 80 characters", "115," + long_name + ",-90,0,10,1,m,1990,1,2000,12\n",
       "115 " + long_name.substr(0, 80) + "|-90 0 10 1|1990 1 1 2000 12 31|1\n"},
      {"period filter",
       "1,A,-90,0,10,1,m,1987,1,2015,12\n2,B,-90,0,10,1,m,1986,1,2000,12\n3,C,-90,0,10,1,m,1990,1,2016,12\n"
       "4,D,-90,0,10,1,m,2000,1,1999,12\n5,E,-90,0,10,1,m,0,1,2000,12\n6,F,-90,0,10,1,m,2000,1,0,12\n"
       "7,G,-90,0,10,1,m,2015,6,2015,7\n",
       "1 A|-90 0 10 1|1987 1 1 2015 12 31|1\n7 G|-90 0 10 1|2015 6 1 2015 7 31|1\n"},
      {"month fixes and end days",
       "1,A,-90,0,10,1,m,1990,-3,2000,-3\n2,B,-90,0,10,1,m,1990,0,2000,13\n3,C,-90,0,10,1,m,1990,13,2000,0\n"
       "4,D,-90,0,10,1,m,1987,1,1988,2\n5,E,-90,0,10,1,m,1987,1,1987,2\n6,F,-90,0,10,1,m,1987,1,1990,4\n"
       "7,G,-90,0,10,1,m,1987,1,1990,11\n",
       "1 A|-90 0 10 1|1990 1 1 2000 12 31|1\n2 B|-90 0 10 1|1990 0 1 2000 13 31|1\n"
       "3 C|-90 0 10 1|1990 13 1 2000 0 31|1\n4 D|-90 0 10 1|1987 1 1 1988 2 29|1\n"
       "5 E|-90 0 10 1|1987 1 1 1987 2 28|1\n6 F|-90 0 10 1|1987 1 1 1990 4 30|1\n"
       "7 G|-90 0 10 1|1987 1 1 1990 11 30|1\n"},
      {"missing elevation from Bedmap2",
       "1,A,-90,0,-9999,1,m,1990,1,2000,12\n2,B,-90,0,-9999.5,1,m,1990,1,2000,12\n"
       "3,C,-90,0,-9998.99,1,m,1990,1,2000,12\n4,D,-90,0,-9999.0,1,m,1990,1,2000,12\n",
       "1 A|-90 0 1111 1|1990 1 1 2000 12 31|1\n2 B|-90 0 -9999.5 1|1990 1 1 2000 12 31|1\n"
       "3 C|-90 0 -9998.99 1|1990 1 1 2000 12 31|1\n4 D|-90 0 1111 1|1990 1 1 2000 12 31|1\n"},
      {"missing elevation that Bedmap2 lacks too", "1,A,-90,0,-9999,1,m,1990,1,2000,12\n2,B,-90,0,5,1,m,1990,1,2000,12\n",
       "2 B|-90 0 5 1|1990 1 1 2000 12 31|1\n", -9999.0f},
      {"ice mask 0 gives class -1", "1,A,-90,0,5,1,m,1990,1,2000,12\n", "1 A|-90 0 5 1|1990 1 1 2000 12 31|-1\n", 1111.0f,
       0.0f},
      {"ice mask 2.7 gives class 2", "1,A,-90,0,5,1,m,1990,1,2000,12\n", "1 A|-90 0 5 1|1990 1 1 2000 12 31|2\n", 1111.0f,
       2.7f},
      {"ice mask that is not a number gives class 0", "1,A,-90,0,5,1,m,1990,1,2000,12\n",
       "1 A|-90 0 5 1|1990 1 1 2000 12 31|0\n", 1111.0f, nan_value},
      {"station off the grid", "1,Far,-80,0,5,1,m,1990,1,2000,12\n2,FarMissing,-80,0,-9999,1,m,1990,1,2000,12\n",
       "1 Far|-80 0 5 1|1990 1 1 2000 12 31|0\n"},
      {"header only", "", ""},
  };
  // A start in 1986, an end in 2016, an end year before the start and a zero year each drop the
  // record. A negative start month becomes 1 and a negative end month 12, while 0 and 13 stay. The
  // start day is 1 in every case, and the end day is the month's last: 29 for February 1988, 28
  // for 1987, and 31 for months 0 and 13.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An elevation of exactly -9999 takes the pixel's 1111, while -9999.5 and -9998.99 stay. If
    // the pixel holds -9999 too, or the station lies off the grid, the record is dropped. Mask 0
    // gives class -1, 2.7 gives 2 and NaN gives 0; off the grid gives 0.
    const child_result r = read_in_child(header + c.records, c.pole_sh, c.pole_mask);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dump_part(r), c.dump);
  }
}

// Progress records number the kept stations from 1 and show each station's own number, its
// unquoted name and its class. The dropped 1980 record prints nothing, and the closing line sets
// the count against 8, the capacity read_in_child gives.
TEST(ReadStationTable, ProgressRecordsCountKeptStationsOnly) {
  const child_result ok = read_in_child(header +
                                        "11,Dropped,-90,0,10,1,m,1980,1,2000,12\n"
                                        "13,'Dome C',-90,0,10,1,m,1990,1,2000,12\n"
                                        "-14,Far,-80,0,10,1,m,1990,1,2000,12\n",
                                        1111.0f, 0.0f);
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out.substr(0, ok.out.find("--\n")),
            "           1          13 Dome C          -1\n"
            "           2         -14 Far           0\n"
            " nbr obs :           2 vs obs dep:            8\n");
}

TEST(ReadStationTable, InputErrorsEndTheRun) {
  struct error_case {
    const char* name;
    const char* csv;  // nullptr: no data.csv
    int status;
    const char* err;  // after the head of the message
  };
  const error_case cases[] = {
      {"missing file", nullptr, ENOENT, "data.csv: No such file or directory\n"},
      {"empty file", "", 1, "data.csv: the file is empty: no header line\n"},
      {"letter in a year", "h\n1,A,-90,0,10,1,m,19x0,1,2000,12\n", 1,
       "data.csv, line 2: value 8 (start year) \"19x0\" is not an integer\n"},
      {"decimal point in an integer", "h\n1,A,-90,0,10,1,m,1990,1,2000,12\n\n2,B,-90,0,10,1,m,1990.0,1,2000,12\n", 1,
       "data.csv, line 4: value 8 (start year) \"1990.0\" is not an integer\n"},
      {"bare name with a blank pushes a word into the latitude", "h\n12,Dome C,-90,0,10,1,m,1990,1,2000,12\n", 1,
       "data.csv, line 2: value 3 (latitude) \"C\" is not a real number\n"},
      {"letter in the elevation of a continued record", "h\n1,A,-90,0,\nhigh,1,m,1990,1,2000,12\n", 1,
       "data.csv, line 3: value 5 (elevation) \"high\" is not a real number\n"},
  };
  // An unquoted name with a blank splits into two values, shifting "C" into the latitude.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    if (c.csv != nullptr) write_text(dir.file("data.csv"), c.csv);
    const child_result r = run_in_child([&] {
      if (chdir(dir.path().c_str()) != 0) std::_Exit(99);
      obsmatch_tables t(small_extents{.bedmap_n = neighbourhood_n});
      fill_neighbourhood(t.bm);
      open_run_log(t);
      read_station_table(t);
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, failure_head() + c.err);
  }
}

TEST(ReadStationTable, RecordBeyondTheCapacity) {
  const std::string two = header + "1,A,-90,0,10,1,m,1990,1,2000,12\n2,B,-90,0,10,1,m,1990,1,2000,12\n";
  // A third record that is dropped fits: nothing needs a third slot.
  const child_result dropped = read_in_child(two + "3,C,-90,0,10,1,m,1980,1,2000,12\n4,D,-90,0,-9999,1,m,1990\n",
                                             -9999.0f, 1.0f, 2);
  EXPECT_EQ(dropped.status, 0);
  EXPECT_EQ(dump_part(dropped), "1 A|-90 0 10 1|1990 1 1 2000 12 31|1\n2 B|-90 0 10 1|1990 1 1 2000 12 31|1\n");

  const child_result kept = read_in_child(two + "3,C,-90,0,10,1,m,1980,1,2000,12\n4,D,-90,0,10,1,m,1990,1,2000,12\n",
                                          1111.0f, 1.0f, 2);
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, failure_head() + "data.csv, line 5: more station records to keep than the station table holds (2)\n");
  EXPECT_EQ(kept.out, "           1           1 A           1\n           2           2 B           1\n");
}

// read_obs creates nbsta.dat, so with a directory in its place the child ends with EISDIR before
// printing anything.
TEST(ReadStationTable, RunLogThatCannotBeCreated) {
  scratch_dir dir;
  write_text(dir.file("data.csv"), header);
  ASSERT_EQ(mkdir(dir.file("nbsta.dat").c_str(), 0755), 0);
  const child_result r = run_in_child([&] {
    if (chdir(dir.path().c_str()) != 0) std::_Exit(99);
    obsmatch_tables t(small_extents{.bedmap_n = neighbourhood_n});
    read_obs(t);
  });
  EXPECT_EQ(r.status, EISDIR);
  EXPECT_EQ(r.err, failure_head() + "nbsta.dat: Is a directory\n");
  EXPECT_EQ(r.out, "");
}

// bedmap2.nc as the real file lays it out: x(x), y(y), sh(y, x), icemask(y, x).
void write_bedmap_fixture(const std::string& path, const bedmap_grids& bm) {
  const int n = bm.b_sh.ni();
  int ncid, dx, dy, vx, vy, vsh, vmask;
  nc_check(nc_create(path.c_str(), NC_CLOBBER, &ncid), "create");
  nc_check(nc_def_dim(ncid, "x", static_cast<size_t>(n), &dx), "dim x");
  nc_check(nc_def_dim(ncid, "y", static_cast<size_t>(n), &dy), "dim y");
  const int yx[2] = {dy, dx};
  nc_check(nc_def_var(ncid, "x", NC_FLOAT, 1, &dx, &vx), "var x");
  nc_check(nc_def_var(ncid, "y", NC_FLOAT, 1, &dy, &vy), "var y");
  nc_check(nc_def_var(ncid, "sh", NC_FLOAT, 2, yx, &vsh), "var sh");
  nc_check(nc_def_var(ncid, "icemask", NC_FLOAT, 2, yx, &vmask), "var icemask");
  nc_check(nc_enddef(ncid), "enddef");
  nc_check(nc_put_var_float(ncid, vx, bm.b_x.data()), "put x");
  nc_check(nc_put_var_float(ncid, vy, bm.b_y.data()), "put y");
  nc_check(nc_put_var_float(ncid, vsh, bm.b_sh.data()), "put sh");
  nc_check(nc_put_var_float(ncid, vmask, bm.b_mask.data()), "put icemask");
  nc_check(nc_close(ncid), "close");
}

// Station 201 has -9999, so it takes 2876.5 from the file, and its end month -1 becomes 12.
// Station 202 ends in 1980 and is dropped. Station 203 at -80 lies off the grid, keeps its 500 and
// gets class 0, with 30 as April's end day. nbsta.dat receives the closing count line.
TEST(ReadObs, EndToEndOnASmallBedmap2) {
  scratch_dir dir;
  {
    // Only the pole pixel is set by hand; the rest comes from fill_neighbourhood.
    bedmap_grids bm(21);
    fill_neighbourhood(bm);
    bm.b_mask(11, 11) = 1.0f;
    bm.b_sh(11, 11) = 2876.5f;
    write_bedmap_fixture(dir.file("bedmap2.nc"), bm);
  }
  write_text(dir.file("data.csv"), header +
                                       "201,Pole,-90,0,-9999,31.5,core,1990,3,2000,-1\n"
                                       "202,Old,-75,10,300,1,core,1970,1,1980,12\n"
                                       "203,Far,-80,0,500,12,stake,1995,1,1995,4\n");
  const child_result r = run_in_child([&] {
    if (chdir(dir.path().c_str()) != 0) std::_Exit(99);
    obsmatch_tables t(small_extents{.bedmap_n = neighbourhood_n});
    read_obs(t);
    std::printf("--\n%s", dump_stations(t).c_str());
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            " lecture bedmap2.nc\n"
            "           1         201 Pole           1\n"
            "           2         203 Far           0\n"
            " nbr obs :           2 vs obs dep:            8\n"
            "--\n"
            "201 Pole|-90 0 2876.5 31.5|1990 3 1 2000 12 31|1\n"
            "203 Far|-80 0 500 12|1995 1 1 1995 4 30|0\n");
  EXPECT_EQ(read_file(dir.file("nbsta.dat")), " nbr obs apres lecture :           2 vs obs dep:            8\n");
}

TEST(ReadObs, MissingBedmap2EndsThroughTheFieldReader) {
  scratch_dir dir;
  write_text(dir.file("data.csv"), header);
  const child_result r = run_in_child([&] {
    if (chdir(dir.path().c_str()) != 0) std::_Exit(99);
    obsmatch_tables t(small_extents{.bedmap_n = neighbourhood_n});
    read_obs(t);
  });
  EXPECT_NE(r.status, 0);
  // The message shows on standard output, and the status is nonzero.
  EXPECT_NE(r.out.find("Error opening file: bedmap2.nc"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace obsmatch
