// The front end's file definition: the table, the variable-list file and
// the creation of the defined file.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cf_file_table.hpp"
#include "child_process.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "netcdf_fixture.hpp"

namespace {

using namespace fieldio;
using names = std::vector<std::string>;

// A line with each text placed at its 1-based column.
std::string at_columns(const std::vector<std::pair<std::size_t, std::string>>& parts) {
  // Pads with blanks up to column - 1, then appends the text. Parts must come in rising column
  // order. Example: {{4,"X"},{14,"x"}} gives 3 blanks, "X", 9 blanks, "x".
  std::string line;
  for (const auto& [column, text] : parts) {
    line.resize(column - 1, ' ');
    line += text;
  }
  return line;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const auto& l : lines) out << l << '\n';
}

// The stored entries of variable v (1-based): name, slots 1..4, units, long name.
names stored_variable(int v) {
  // var_dims holds 4 slots per variable, so slot s of variable v sits at 4*(v-1)+s.
  const cf_file_creatc& c = cf_table().c;
  const std::size_t at = static_cast<std::size_t>(v - 1);
  names entry{std::string(c.var_name[at].view())};
  for (std::size_t s = 0; s < 4; ++s) entry.emplace_back(c.var_dims[4 * at + s].view());
  entry.emplace_back(c.var_units[at].view());
  entry.emplace_back(c.var_long_name[at].view());
  return entry;
}

// Pads each text to its width so it compares equal to the table's blank-padded entries.
names padded(const names& texts, const std::vector<std::size_t>& widths) {
  names out;
  for (std::size_t k = 0; k < texts.size(); ++k) out.emplace_back(padded_text(widths[k], texts[k]).view());
  return out;
}
// Name and the four slots take 13 characters, units 31, long name 50. Longer texts are cut, as in
// "x_coordinate_" and "LONGER_THAN_1".
const std::vector<std::size_t> entry_widths{13, 13, 13, 13, 13, 31, 50};

// time (1 value), x (3), y (2).
void define_grid(const std::string& path) {
  // The path becomes the table's file name, so a later cf_create_file(path) matches it.
  cf_ini_file(path, "Made by the front end");
  cf_create_dim("time", "days", 1, std::vector<float>{0.5f});
  cf_create_dim("x", "km", 3, std::vector<float>{1.0f, 2.0f, 3.0f});
  cf_create_dim("y", "km", 2, std::vector<float>{10.0f, 20.0f});
}

// cf_ini_file throws away the earlier definition: no variables, dim_last -1 (no dimension), and
// one attribute, "actual_range" with 2 values.
TEST(CfDefinition, IniFileStartsAnEmptyDefinition) {
  cf_ini_file("first.nc", "T");
  cf_create_dim("time", "d", 0, {});
  cf_create_var("A", "a", "1", "time", "-", "-", "-");
  cf_ini_file("second.nc", "Second title");
  const cf_file_creat& t = cf_table();
  EXPECT_EQ(t.i.var_count, 0);
  EXPECT_EQ(t.i.dim_last, -1);
  EXPECT_EQ(t.i.att_count_per_att, 2);
  EXPECT_EQ(t.c.att_name.view(), padded_text(13, "actual_range").view());
  EXPECT_EQ(t.c.file_name.view(), padded_text(200, "second.nc").view());
  EXPECT_EQ(t.c.file_title.view(), padded_text(200, "Second title").view());
}

TEST(CfDefinition, DimensionsInCallOrder) {
  cf_ini_file("d.nc", "T");
  // A sentinel in the value store: a time dimension of size 0 copies no values, so it must
  // survive.
  cf_table().r.value(1, 0) = -7.0f;
  cf_create_dim("time", "hours", 0, std::vector<float>{99.0f});
  cf_create_dim("x_coordinate_long", "km", 2, std::vector<float>{4.0f, 8.0f});
  const cf_file_creat& t = cf_table();
  EXPECT_EQ(t.i.dim_last, 1);
  EXPECT_EQ(t.i.dim_size[0], 0);
  EXPECT_EQ(cf_table().r.value(1, 0), -7.0f);  // size 0 copies nothing
  EXPECT_EQ(t.c.dim_name[1].view(), "x_coordinate_");  // cut to 13
  EXPECT_EQ(t.c.dim_units[0].view(), padded_text(31, "hours").view());
  EXPECT_EQ(cf_table().r.value(2, 1), 8.0f);
}

TEST(CfDefinition, ListLinesDefineVariablesAsCfCreateVarDoes) {
  scratch_dir dir;
  const std::string list = dir.file("vars.lst");
  const std::string long51(51, 'L');
  // Fields sit at fixed columns: name at 5, slots at 14, 23, 32 and 41, units at 50, long name at
  // 62. The line with "X" in column 4 defines no variable.
  write_lines(list, {
      "# variables of the test: comments begin in columns 1 to 4",
      at_columns({{4, "X"}, {14, "x"}}),
      at_columns({{5, "SMB"}, {14, "x"}, {23, "y"}, {32, "-"}, {41, "time"}, {50, "kg m-2"}, {62, "surface mass"}}),
      // slot 2 with a blank first column is empty; the long name is cut to 50
      at_columns({{5, "T"}, {14, "x"}, {25, "y"}, {32, "lev"}, {41, "time"}, {50, "K"}, {62, long51}}),
      // columns beyond 120 are ignored; the name field is 9 wide
      at_columns({{5, "NINECHARS"}, {14, "x"}, {50, "1"}, {62, "n"}, {112, "ignored"}, {121, "beyond"}}),
  });
  cf_ini_file("l.nc", "T");
  cf_create_var_via_file(padded_text(200, list));
  cf_create_var("SMB", "surface mass", "kg m-2", "time", "x", "y", "-");
  // The name is cut to 13 characters and the long name to 50; "  y" is kept with its leading
  // blanks, as in the list line.
  cf_create_var("LONGER_THAN_13", long51, "K", "time", "x", "  y", "lev");

  // Three variable lines from the list plus the two direct calls.
  ASSERT_EQ(cf_table().i.var_count, 5);
  EXPECT_EQ(stored_variable(1), padded({"SMB", "x", "y", "-", "time", "kg m-2", "surface mass"}, entry_widths));
  EXPECT_EQ(stored_variable(1), stored_variable(4));
  EXPECT_EQ(stored_variable(2), padded({"T", "x", "  y", "lev", "time", "K", std::string(50, 'L')}, entry_widths));
  EXPECT_EQ(stored_variable(3), padded({"NINECHARS", "x", "", "", "", "1", "n"}, entry_widths));
  EXPECT_EQ(stored_variable(5)[0], "LONGER_THAN_1");
  EXPECT_EQ(stored_variable(5)[6], std::string(50, 'L'));
}

TEST(CfDefinition, ListFilesWithoutVariableLines) {
  scratch_dir dir;
  write_lines(dir.file("empty.lst"), {});
  // A header row, a comment after a leading blank and a line of dashes: none of them adds a
  // variable.
  write_lines(dir.file("comments.lst"), {"name     x        y", " # a comment", "---"});
  cf_ini_file("l.nc", "T");
  cf_create_var_via_file(dir.file("empty.lst"));
  cf_create_var_via_file(dir.file("comments.lst"));
  EXPECT_EQ(cf_table().i.var_count, 0);
}

TEST(CfDefinition, CreateFileLaysOutTheDefinition) {
  scratch_dir dir;
  const std::string path = dir.file("made.nc");
  const std::string list = dir.file("vars.lst");
  write_lines(list, {at_columns({{5, "T"}, {14, "x"}, {23, "y"}, {32, "-"}, {41, "time"}, {50, "K"}, {62, "t.2m"}})});
  define_grid(path);
  cf_create_var("SMB", "surface mass (balance)", "kg m-2", "time", "x", "y", "-");
  cf_create_var_via_file(list);
  // Saved to show that cf_create_file leaves the current-file record alone.
  const int current_id = open_file_id();
  const std::string current_name(open_file_name().view());

  // Both names are padded to 200 characters, so the trailing blanks still match the table's name.
  cf_create_file(path + "   ");

  const cf_file_creat& t = cf_table();
  EXPECT_EQ(t.i.var_count, 2);
  EXPECT_EQ(t.i.dim_last, 2);
  // The table's long names are rewritten in place: blank, "(" and ")" each become "_", so "surface
  // mass (balance)" gives "surface_mass__balance_", and "t.2m" gives "t_2m".
  EXPECT_EQ(t.c.var_long_name[0].view(), padded_text(50, "surface_mass__balance_").view());
  EXPECT_EQ(t.c.var_long_name[1].view(), padded_text(50, "t_2m").view());
  EXPECT_EQ(open_file_id(), current_id);
  EXPECT_EQ(open_file_name().view(), current_name);
  {
    nc_peek f(path);
    EXPECT_EQ(f.dims(), (names{"time", "x", "y"}));
    // Coordinate variables come first, then the data variables in table order.
    EXPECT_EQ(f.vars(), (names{"time", "x", "y", "SMB", "T"}));
    for (const char* v : {"SMB", "T"}) {
      EXPECT_EQ(f.atts(v), (names{"units", "long_name", "standard_name", "actual_range"})) << v;
      EXPECT_EQ(f.float_att(v, "actual_range"), (std::vector<float>{0.0f, 0.0f})) << v;
    }
    // The file still holds the long name as given; only the table was rewritten.
    EXPECT_EQ(f.text_att("SMB", "long_name"), "surface mass (balance)");
    EXPECT_EQ(f.text_att("", "title"), "Made by the front end");
  }

  // The file is closed and complete: ncdump reads it.
  std::FILE* dump = popen(("ncdump -h " + path + " 2>&1").c_str(), "r");
  ASSERT_NE(dump, nullptr);
  std::string header;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, dump)) header.append(buf, n);
  EXPECT_EQ(pclose(dump), 0) << header;
  EXPECT_NE(header.find("time = 1 ;"), std::string::npos) << header;
  // The first index runs along the last netCDF dimension, so slots x, y are stored as (time, y,
  // x).
  EXPECT_NE(header.find("float SMB(time, y, x) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("float T(time, y, x) ;"), std::string::npos) << header;

  // And the reader reads it back: nothing written yet, so fill values.
  std::vector<float> field(6, 0.0f);
  // NI = 3 by NJ = 2 gives 6 values. This makes path the current file, read-only, so cf_close must
  // release it before it is created again.
  cf_read2d(path, "SMB", 1, 3, 2, 1, field);
  for (float v : field) EXPECT_EQ(v, NC_FILL_FLOAT);
  cf_close(path);

  // A second creation from the same table writes the replaced long names.
  cf_create_file(path);
  nc_peek again(path);
  EXPECT_EQ(again.text_att("SMB", "long_name"), "surface_mass__balance_");
}

// The file is removed before each case. The case says whether the failure comes before the
// creation (no file) or after it (the file is left on disk).
TEST(CfDefinition, Failures) {
  scratch_dir dir;
  const std::string path = dir.file("made.nc");
  const std::string blank_list = dir.file("blank.lst");
  write_lines(blank_list, {""});
  struct failure_case {
    const char* label;
    std::function<void()> body;
    std::string out;
    std::string err;
    bool file_made;
  };
  const failure_case cases[] = {
      {"name other than the defined one",
       [&] {
         define_grid(path);
         cf_create_file(path + "x");
       },
       (freeform_record() << "ERROR: not " + std::string(padded_text(200, path).view())).str(), "", false},
      {"blank list line: a variable without a name",
       [&] {
         define_grid(path);
         cf_create_var_via_file(blank_list);
         cf_create_file(path);
       },
       nc_failure_records("KZscreate (field)", NC_EBADNAME), "Stopped\n", true},
      {"no dimension defined",
       [&] {
         cf_ini_file(path, "T");
         cf_create_file(path);
       },
       " KZscreate - Error: no time dimension, NDIM =          -1\n", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(path);
    expect_ending(run_in_child(c.body), c.out, c.err);
    EXPECT_EQ(std::filesystem::exists(path), c.file_made);
  }
}

TEST(CfDefinition, MissingListFileIsAPlatformError) {
  scratch_dir dir;
  const std::string list = dir.file("absent.lst");
  const child_result r = run_in_child([&] {
    cf_ini_file("l.nc", "T");
    cf_create_var_via_file(padded_text(200, list));
  });
  // A list file that cannot be opened ends the run with the system's error number, here ENOENT,
  // instead of 1, and writes nothing on stdout.
  EXPECT_EQ(r.status, ENOENT);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, failure_head() + list + ": No such file or directory\n");
}

}  // namespace
