// The generator of full-size inputs, run with a short station table: the
// files hold every variable obsmatch reads, in the layout its field reader
// needs, data.csv holds the cases its station reader must cope with, and
// the manifest's counts add up.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "field_2d.hpp"
#include "libKZ_fast.hpp"
#include "netcdf_fixture.hpp"
#include "padded_text.hpp"

namespace {

// The generator's executable, whose path is fixed at build time; the tests run it as a separate
// program instead of calling it.
const std::string generator_path = MAKE_INPUTS_PATH;

// Runs the generator in a child process with the given arguments and returns what run_in_child
// collects: the exit status and the text written to standard output and standard error. argv[0] is
// the generator's own path, and the list ends with the null pointer that execv requires.
child_result run_generator(const std::vector<std::string>& args) {
  return run_in_child([&] {
    // execv takes non-const char pointers. The strings stay alive because they belong to
    // generator_path and to args, which outlive the call.
    std::vector<char*> argv{const_cast<char*>(generator_path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(generator_path.c_str(), argv.data());
    // Reached only if execv could not start the binary. _Exit skips atexit handlers and
    // destructors in the child, and 127 keeps a failed start apart from the statuses 0 and 1 that
    // the tests expect from the generator.
    std::_Exit(127);
  });
}

// Reads the whole file as bytes, so the comparisons between runs are exact. A file that cannot be
// opened yields an empty string, not an error.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets of inputs generated into scratch directories, one per option list,
// shared by the tests of one process. They are removed by the test
// environment at the end of the run, not by static destructors: those would
// also run, and remove them, in every child process that exits.
std::map<std::vector<std::string>, scratch_dir*>& generated_sets() {
  // Allocated once and never freed, so the map has no static destructor. Because it is keyed by
  // the option list, each distinct list is generated only once per process.
  static auto* sets = new std::map<std::vector<std::string>, scratch_dir*>;
  return *sets;
}

// gtest runs TearDown once in the parent, after the last test. Deleting each scratch_dir there is
// what removes the generated sets.
class remove_generated_sets : public testing::Environment {
public:
  void TearDown() override {
    for (auto& [options, dir] : generated_sets()) delete dir;
    generated_sets().clear();
  }
};
// Registered during static initialisation, before any test runs. gtest owns the environment from
// then on, and the pointer itself is never read.
[[maybe_unused]] testing::Environment* const cleanup = testing::AddGlobalTestEnvironment(new remove_generated_sets);

// The first call for an option list inserts a null entry through operator[] and fills it through
// the reference. A failed run is reported only in the test that first asked for the set. The
// directory stays cached, and later callers get it without a second run.
const std::string& generated(const std::vector<std::string>& options) {
  scratch_dir*& dir = generated_sets()[options];
  if (dir == nullptr) {
    dir = new scratch_dir;
    // The output directory comes first, as in the generator's usage line, followed by the options.
    std::vector<std::string> args{dir->path()};
    args.insert(args.end(), options.begin(), options.end());
    const child_result r = run_generator(args);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  return dir->path();
}

// Three hundred records keeps generation quick and stays far below the capacity of 7136, yet still
// covers the first hundred records, where the planted cases sit.
const std::vector<std::string> short_table{"--stations", "300"};

// Reads the manifest as lines of a key and an integer. Lines starting with '#' are skipped, as are
// lines that do not begin with a word and a number. A repeated key keeps its last value. A missing
// manifest gives an empty map, so the tests' at() calls throw.
std::map<std::string, long> manifest(const std::string& dir) {
  std::map<std::string, long> values;
  std::istringstream in(read_text(dir + "/make_inputs_manifest.txt"));
  std::string key;
  long value;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (line.starts_with("#") || !(fields >> key >> value)) continue;
    values[key] = value;
  }
  return values;
}

// ---- netCDF layout ---------------------------------------------------------

struct variable_case {
  const char* file;
  int format;
  const char* var;
  // Pairs of dimension name and length, slowest-varying dimension first.
  std::vector<std::pair<std::string, std::size_t>> dims;  // netCDF order
  // Checked only for NETCDF4 files, since classic files cannot be compressed.
  bool deflated;
  // Text that must appear verbatim in the `ncdump -h` output.
  const char* ncdump_declaration;
};

// Tavrek_mask.nc names its dimensions y=498, x=386, while HIRcst_AN11km_498x386.cdf uses y=386,
// x=498, so the two grids have the same sizes with the axes swapped. SMB adds 444 time steps in
// front.
const variable_case layout_cases[] = {
    {"bedmap2.nc", NC_FORMAT_NETCDF4, "x", {{"x", 6667}}, false, "float x(x) ;"},
    {"bedmap2.nc", NC_FORMAT_NETCDF4, "y", {{"y", 6667}}, false, "float y(y) ;"},
    {"bedmap2.nc", NC_FORMAT_NETCDF4, "sh", {{"y", 6667}, {"x", 6667}}, true, "float sh(y, x) ;"},
    {"bedmap2.nc", NC_FORMAT_NETCDF4, "icemask", {{"y", 6667}, {"x", 6667}}, true, "float icemask(y, x) ;"},
    {"Tavrek_mask.nc", NC_FORMAT_CLASSIC, "LON", {{"y", 498}, {"x", 386}}, false, "float LON(y, x) ;"},
    {"Tavrek_mask.nc", NC_FORMAT_CLASSIC, "LAT", {{"y", 498}, {"x", 386}}, false, "float LAT(y, x) ;"},
    {"Tavrek_mask.nc", NC_FORMAT_CLASSIC, "GLM", {{"y", 498}, {"x", 386}}, false, "float GLM(y, x) ;"},
    {"HIRcst_AN11km_498x386.cdf", NC_FORMAT_CLASSIC, "LON", {{"y", 386}, {"x", 498}}, false, "float LON(y, x) ;"},
    {"HIRcst_AN11km_498x386.cdf", NC_FORMAT_CLASSIC, "LAT", {{"y", 386}, {"x", 498}}, false, "float LAT(y, x) ;"},
    {"HIRcst_AN11km_498x386.cdf", NC_FORMAT_CLASSIC, "SOL", {{"y", 386}, {"x", 498}}, false, "float SOL(y, x) ;"},
    {"HIRcst_AN11km_498x386.cdf", NC_FORMAT_CLASSIC, "SH", {{"y", 386}, {"x", 498}}, false, "float SH(y, x) ;"},
    {"HIRcst_AN11km_498x386.cdf", NC_FORMAT_CLASSIC, "ICE", {{"y", 386}, {"x", 498}}, false, "float ICE(y, x) ;"},
    {"HIRcst_AN11km_498x386.cdf", NC_FORMAT_CLASSIC, "GROUND", {{"y", 386}, {"x", 498}}, false,
     "float GROUND(y, x) ;"},
    {"HIRcst_AN11km_498x386.cdf", NC_FORMAT_CLASSIC, "XX", {{"x", 498}}, false, "float XX(x) ;"},
    {"HIRcst_AN11km_498x386.cdf", NC_FORMAT_CLASSIC, "YY", {{"y", 386}}, false, "float YY(y) ;"},
    {"HIR011_SMB.nc", NC_FORMAT_NETCDF4, "SMB", {{"time", 444}, {"y", 386}, {"x", 498}}, true,
     "float SMB(time, y, x) ;"},
};

// Collects the header that `ncdump -h` prints, through a shell. The single quotes keep a path with
// blanks in one argument. If popen fails or ncdump is absent, the result is empty and the
// declaration check fails.
std::string ncdump_header(const std::string& path) {
  std::string out;
  if (FILE* p = popen(("ncdump -h '" + path + "'").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// For each variable, the test checks the file format, the float type, each dimension's name and
// length in order, and a coordinate variable for each dimension. For NETCDF4 files it also checks
// compression and chunking, then looks for the ncdump declaration.
TEST(MakeInputs, FilesHoldTheProgramsVariablesWithCoordinateVariables) {
  const std::string& dir = generated(short_table);
  std::map<std::string, std::string> headers;
  for (const variable_case& c : layout_cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.var);
    const std::string path = dir + "/" + c.file;
    // Starting at -1 makes a value that an inquiry never set show up as a mismatch.
    int ncid = -1, format = -1, varid = -1, ndims = -1;
    nc_type type = NC_NAT;
    ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &ncid), NC_NOERR);
    EXPECT_EQ(nc_inq_format(ncid, &format), NC_NOERR);
    EXPECT_EQ(format, c.format);
    ASSERT_EQ(nc_inq_varid(ncid, c.var, &varid), NC_NOERR);
    ASSERT_EQ(nc_inq_var(ncid, varid, nullptr, &type, &ndims, nullptr, nullptr), NC_NOERR);
    EXPECT_EQ(type, NC_FLOAT);
    ASSERT_EQ(ndims, static_cast<int>(c.dims.size()));
    std::vector<int> dimids(static_cast<std::size_t>(ndims));
    ASSERT_EQ(nc_inq_vardimid(ncid, varid, dimids.data()), NC_NOERR);
    for (std::size_t d = 0; d < c.dims.size(); ++d) {
      char name[NC_MAX_NAME + 1];
      std::size_t length = 0;
      ASSERT_EQ(nc_inq_dim(ncid, dimids[d], name, &length), NC_NOERR);
      EXPECT_EQ(name, c.dims[d].first);
      EXPECT_EQ(length, c.dims[d].second);
      // The coordinate variable: same name, one dimension, this one.
      int coord = -1, coord_ndims = -1, coord_dim = -1;
      // For the one-dimensional variables such as x, this finds the variable itself, which then
      // passes as its own coordinate variable.
      ASSERT_EQ(nc_inq_varid(ncid, name, &coord), NC_NOERR) << "no coordinate variable " << name;
      ASSERT_EQ(nc_inq_varndims(ncid, coord, &coord_ndims), NC_NOERR);
      EXPECT_EQ(coord_ndims, 1);
      ASSERT_EQ(nc_inq_vardimid(ncid, coord, &coord_dim), NC_NOERR);
      EXPECT_EQ(coord_dim, dimids[d]);
    }
    if (c.format == NC_FORMAT_NETCDF4) {
      int shuffle = 0, deflate = 0, level = 0, storage = 0;
      ASSERT_EQ(nc_inq_var_deflate(ncid, varid, &shuffle, &deflate, &level), NC_NOERR);
      EXPECT_EQ(deflate != 0, c.deflated);
      if (c.deflated) {
        // Chunks of whole rows, so that reading a whole field is fast.
        std::vector<std::size_t> chunk(static_cast<std::size_t>(ndims));
        ASSERT_EQ(nc_inq_var_chunking(ncid, varid, &storage, chunk.data()), NC_NOERR);
        EXPECT_EQ(storage, NC_CHUNKED);
        // The last chunk length must equal the full length of the fastest dimension, so each chunk
        // spans whole rows. For sh, that length is 6667.
        EXPECT_EQ(chunk.back(), c.dims.back().second);
      }
    }
    nc_close(ncid);
    // The header is cached per file, so ncdump runs four times for the sixteen cases.
    if (!headers.count(c.file)) headers[c.file] = ncdump_header(path);
    EXPECT_NE(headers[c.file].find(c.ncdump_declaration), std::string::npos) << headers[c.file];
  }
}

// ---- the program's reads -----------------------------------------------------

struct read_case {
  const char* file;
  const char* var;
  // Time index as the program passes it. SMB is read at 444, its last step, so the index counts
  // from 1.
  int itime;
  // The length of the netCDF x dimension (6667, 386 or 498). nj is the y length, or 1 for a
  // one-dimensional variable.
  int ni;
  int nj;
};

// Every field obsmatch reads, at its extents.
const read_case program_reads[] = {
    {"bedmap2.nc", "x", 1, 6667, 1},
    {"bedmap2.nc", "y", 1, 6667, 1},
    {"bedmap2.nc", "sh", 1, 6667, 6667},
    {"bedmap2.nc", "icemask", 1, 6667, 6667},
    {"Tavrek_mask.nc", "LON", 1, 386, 498},
    {"Tavrek_mask.nc", "LAT", 1, 386, 498},
    {"Tavrek_mask.nc", "GLM", 1, 386, 498},
    {"HIRcst_AN11km_498x386.cdf", "LON", 1, 498, 386},
    {"HIRcst_AN11km_498x386.cdf", "LAT", 1, 498, 386},
    {"HIRcst_AN11km_498x386.cdf", "SOL", 1, 498, 386},
    {"HIRcst_AN11km_498x386.cdf", "SH", 1, 498, 386},
    {"HIRcst_AN11km_498x386.cdf", "ICE", 1, 498, 386},
    {"HIRcst_AN11km_498x386.cdf", "XX", 1, 498, 1},
    {"HIRcst_AN11km_498x386.cdf", "YY", 1, 386, 1},
    {"HIR011_SMB.nc", "SMB", 97, 498, 386},
    {"HIR011_SMB.nc", "SMB", 444, 498, 386},
};

struct field_summary {
  float min = 0.0f;
  float max = 0.0f;
  // Filled only when the field has at most few_values distinct values; otherwise it stays empty.
  std::set<float> values;  // the distinct values, when there are few
  // Wall-clock time of the cf_read2d call alone.
  double seconds = 0.0;
};

constexpr std::size_t few_values = 8;

// Reads each field through cf_read2d in a child process (the library ends
// the process on a failure) and summarises it on standard error, so that
// standard output holds only what the library writes.
std::map<std::string, field_summary> read_as_the_program(const std::string& dir, child_result& result) {
  // The child changes into the set's directory so that the library opens each file by its bare
  // name. Status 126 marks a failed chdir.
  result = run_in_child([&] {
    if (chdir(dir.c_str()) != 0) std::_Exit(126);
    for (const read_case& c : program_reads) {
      field_2d f(c.ni, c.nj);
      const auto start = std::chrono::steady_clock::now();
      fieldio::cf_read2d(padded_text(200, c.file), padded_text(c.var), c.itime, c.ni, c.nj, 1, f.span());
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::set<float> distinct;
      for (float v : f.span()) {
        // Collection stops at few_values + 1 entries. That is enough to tell a field with few
        // values from one with many, and it keeps the set small across the 44,448,889 values of a
        // bedmap2 field.
        if (distinct.size() <= few_values) distinct.insert(v);
      }
      const auto [lo, hi] = std::minmax_element(f.span().begin(), f.span().end());
      // %.9g prints enough digits for each float to read back exactly, so the parent's comparisons
      // with -3333.0f and -9999.0f are exact.
      std::fprintf(stderr, "%s %s %d %.9g %.9g %.3f", c.file, c.var, c.itime, *lo, *hi, took.count());
      if (distinct.size() <= few_values) {
        for (float v : distinct) std::fprintf(stderr, " %.9g", v);
      }
      std::fprintf(stderr, "\n");
    }
  });
  // In the parent, any standard-error line that does not begin with the six summary fields is
  // skipped. Each remaining line is keyed by file, variable and time index, for example
  // "bedmap2.nc sh 1".
  std::map<std::string, field_summary> summaries;
  std::istringstream lines(result.err);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string file, var;
    int itime;
    field_summary s;
    if (!(in >> file >> var >> itime >> s.min >> s.max >> s.seconds)) continue;
    for (float v; in >> v;) s.values.insert(v);
    summaries[file + " " + var + " " + std::to_string(itime)] = s;
  }
  return summaries;
}

// Every read must succeed with status 0 and leave standard output empty. All sixteen summaries
// must be present; the two SMB reads get separate keys through their time index. The values must
// also look like Antarctica.
TEST(MakeInputs, TheProgramsReadsSucceedSilentlyAndFindAntarctica) {
  const std::string& dir = generated(short_table);
  child_result r;
  const auto fields = read_as_the_program(dir, r);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // If the library ended the child during a read, the later fields have no summary and the count
  // falls short.
  ASSERT_EQ(fields.size(), std::size(program_reads)) << r.err;
  const auto& get = [&](const std::string& key) { return fields.at(key); };

  // Plausible contents; the ranges are wide on purpose.
  const std::set<float> bedmap_classes{-9999.0f, -1.0f, 0.0f, 1.0f};
  // Only the extremes are checked. Across 6667 values, -3333 to 3333 is consistent with a step of
  // 1.
  EXPECT_EQ(get("bedmap2.nc x 1").min, -3333.0f);
  EXPECT_EQ(get("bedmap2.nc x 1").max, 3333.0f);
  EXPECT_EQ(get("bedmap2.nc sh 1").min, -9999.0f);  // the ocean
  EXPECT_GT(get("bedmap2.nc sh 1").max, 3500.0f);
  EXPECT_LT(get("bedmap2.nc sh 1").max, 4300.0f);
  EXPECT_EQ(get("bedmap2.nc icemask 1").values, bedmap_classes);
  EXPECT_EQ(get("Tavrek_mask.nc GLM 1").values, (std::set<float>{0.0f, 1.0f, 2.0f}));
  EXPECT_LE(get("Tavrek_mask.nc LAT 1").min, -89.5f);  // a pole pixel
  EXPECT_GT(get("Tavrek_mask.nc LON 1").max, 180.0f);  // longitudes stored one turn up
  EXPECT_EQ(get("HIRcst_AN11km_498x386.cdf SOL 1").values, (std::set<float>{0.0f, 1.0f}));
  EXPECT_GE(get("HIRcst_AN11km_498x386.cdf ICE 1").max, 101.0f);  // codes the program resets
  EXPECT_GT(get("HIRcst_AN11km_498x386.cdf SH 1").max, 35000.0f);  // heights times 10
  EXPECT_LT(get("HIRcst_AN11km_498x386.cdf SH 1").max, 43000.0f);
  EXPECT_LT(get("HIRcst_AN11km_498x386.cdf LAT 1").max, -40.0f);
  for (const char* month : {"HIR011_SMB.nc SMB 97", "HIR011_SMB.nc SMB 444"}) {
    SCOPED_TRACE(month);
    // The program's daily value: v * 86400 * nd / (1000 * nd), m w.e. per day.
    const double daily_max = get(month).max * 86.4;
    const double daily_min = get(month).min * 86.4;
    EXPECT_GT(daily_max, 5e-4);
    EXPECT_LT(daily_max, 2e-2);
    EXPECT_LT(daily_min, 0.0);  // summer melt at the margins
    EXPECT_GT(daily_min, -5e-2);
  }
  // Printed for information only; the timings are not asserted.
  std::printf("bedmap2.nc read back: sh %.2f s, icemask %.2f s\n", get("bedmap2.nc sh 1").seconds,
              get("bedmap2.nc icemask 1").seconds);
}

// ---- data.csv ----------------------------------------------------------------

struct csv_value {
  std::string raw;   // as written, quotes included
  std::string text;  // the value
};

// lines counts the physical lines that a record took. blank_separated and after_blank_line
// describe only the record's first line.
struct csv_record {
  std::vector<csv_value> values;  // the 11 values
  int lines = 0;
  // Set when the record's lines carry more than 11 values; the extra values are dropped.
  bool extra_value = false;
  bool blank_separated = false;
  bool after_blank_line = false;
};

// Splits free-form lines into values: comma or blank separated, texts in
// apostrophes or double quotes with the quote doubled inside.
std::vector<csv_value> split_values(const std::string& line, bool& blank_separated) {
  std::vector<csv_value> values;
  std::size_t k = 0;
  blank_separated = line.find(',') == std::string::npos;
  while (k < line.size()) {
    while (k < line.size() && line[k] == ' ') ++k;
    if (k >= line.size()) break;
    csv_value v;
    const std::size_t start = k;
    // A quote left open takes the rest of the line as the value.
    if (line[k] == '"' || line[k] == '\'') {
      const char quote = line[k++];
      while (k < line.size()) {
        if (line[k] == quote && k + 1 < line.size() && line[k + 1] == quote) {
          v.text += quote;
          k += 2;
        } else if (line[k] == quote) {
          ++k;
          break;
        } else {
          v.text += line[k++];
        }
      }
    } else {
      while (k < line.size() && line[k] != ',' && line[k] != ' ') v.text += line[k++];
    }
    v.raw = line.substr(start, k - start);
    values.push_back(v);
    while (k < line.size() && line[k] == ' ') ++k;
    // At most one comma is consumed after each value. A comma at the end of a line adds no empty
    // value.
    if (k < line.size() && line[k] == ',') ++k;
  }
  return values;
}

// The header line is skipped. Values then accumulate across lines, and a record is closed as soon
// as it reaches 11 values. A 12th value on the same line marks extra_value. Values left over at
// the end, fewer than 11, are discarded.
std::vector<csv_record> parse_station_table(const std::string& text) {
  std::vector<csv_record> records;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // header
  csv_record current;
  bool blank_before = false;
  while (std::getline(in, line)) {
    // Only spaces count as blank, and an empty line counts too. A blank line between the two lines
    // of a split record is not recorded.
    if (line.find_first_not_of(' ') == std::string::npos) {
      blank_before = true;
      continue;
    }
    bool blanks = false;
    std::vector<csv_value> values = split_values(line, blanks);
    if (current.values.empty()) {
      current.after_blank_line = blank_before;
      current.blank_separated = blanks;
    }
    blank_before = false;
    ++current.lines;
    for (csv_value& v : values) {
      if (current.values.size() < 11) {
        current.values.push_back(v);
      } else {
        current.extra_value = true;
      }
    }
    if (current.values.size() == 11) {
      records.push_back(current);
      current = csv_record();
    }
  }
  return records;
}

// Column indices in table order, used to index csv_record::values.
enum column { number, name, lat, lon, elevation, obs, method, yr1, mm1, yr2, mm2 };

// std::stod accepts exponents such as 1.5e2. It throws on non-numeric text, which ends the calling
// test with an exception.
double num(const csv_record& r, column c) { return std::stod(r.values[c].text); }

// The parsed record count must match the manifest's records_written. Each planted case must then
// hold for at least one record.
TEST(MakeInputs, StationTableHoldsTheCasesTheReaderMustHandle) {
  const std::string& dir = generated(short_table);
  const std::vector<csv_record> records = parse_station_table(read_text(dir + "/data.csv"));
  ASSERT_EQ(static_cast<long>(records.size()), manifest(dir).at("records_written"));

  struct planted_case {
    const char* what;
    std::function<bool(const csv_record&)> holds;
  };
  const auto name_raw = [](const csv_record& r) { return r.values[name].raw; };
  const planted_case cases[] = {
      {"a double-quoted name with a blank and a comma",
       [&](const csv_record& r) {
         const csv_value& v = r.values[name];
         return v.raw[0] == '"' && v.text.find(' ') != std::string::npos && v.text.find(',') != std::string::npos;
       }},
      {"an apostrophe-quoted name with a blank",
       [&](const csv_record& r) { return name_raw(r)[0] == '\'' && r.values[name].text.find(' ') != std::string::npos; }},
      {"a doubled double quote in a name", [&](const csv_record& r) { return name_raw(r).find("\"\"") != std::string::npos; }},
      {"a doubled apostrophe in a name", [&](const csv_record& r) { return name_raw(r).find("''") != std::string::npos; }},
      {"a slash in a quoted name", [&](const csv_record& r) { return r.values[name].text.find('/') != std::string::npos; }},
      {"a name longer than 80 characters", [&](const csv_record& r) { return r.values[name].text.size() > 80; }},
      {"a record over two lines", [](const csv_record& r) { return r.lines == 2; }},
      {"a twelfth value", [](const csv_record& r) { return r.extra_value; }},
      {"a blank line before a record", [](const csv_record& r) { return r.after_blank_line; }},
      {"blank-separated values", [](const csv_record& r) { return r.blank_separated; }},
      {"a missing elevation", [](const csv_record& r) { return r.values[elevation].text == "-9999"; }},
      {"a start year before 1987", [](const csv_record& r) { return num(r, yr1) > 0 && num(r, yr1) < 1987; }},
      {"an end year after 2015", [](const csv_record& r) { return num(r, yr2) > 2015; }},
      {"an end year before the start year", [](const csv_record& r) { return num(r, yr2) < num(r, yr1); }},
      {"a year given as 0", [](const csv_record& r) { return num(r, yr1) == 0 || num(r, yr2) == 0; }},
      {"a negative start month", [](const csv_record& r) { return num(r, mm1) < 0; }},
      {"a negative end month", [](const csv_record& r) { return num(r, mm2) < 0; }},
      {"a longitude outside -180..180", [](const csv_record& r) { return std::abs(num(r, lon)) > 180.0; }},
      {"an observed value with an exponent",
       [](const csv_record& r) { return r.values[obs].text.find_first_of("eE") != std::string::npos; }},
      {"a negative observed value", [](const csv_record& r) { return num(r, obs) < 0.0; }},
      {"a station within half a degree of the pole", [](const csv_record& r) { return num(r, lat) <= -89.5; }},
  };
  for (const planted_case& c : cases) {
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), c.holds)) << "missing: " << c.what;
  }
}

// The test repeats the reader's first filter, a period within 1987..2015. Months are not
// considered: 1990..1990 passes and 1986..2000 does not. The period is tested first, so a record
// that also lacks an elevation counts only as dropped_period. The two dropped counts and nb_aws
// must then add up to records_written.
TEST(MakeInputs, ManifestCountsAddUp) {
  const std::string& dir = generated(short_table);
  const auto m = manifest(dir);
  const std::vector<csv_record> records = parse_station_table(read_text(dir + "/data.csv"));
  long outside_period = 0, missing_elevation = 0;
  for (const csv_record& r : records) {
    if (!(1987 <= num(r, yr1) && num(r, yr1) <= num(r, yr2) && num(r, yr2) <= 2015)) {
      ++outside_period;
    } else if (r.values[elevation].text == "-9999") {
      ++missing_elevation;
    }
  }
  EXPECT_EQ(m.at("records_written"), 300);
  EXPECT_EQ(m.at("dropped_period"), outside_period);
  EXPECT_GE(m.at("dropped_elevation"), 2);  // the two stations far out at sea
  EXPECT_LT(m.at("dropped_elevation"), missing_elevation);  // those over ice are filled
  EXPECT_EQ(m.at("dropped_period") + m.at("dropped_elevation") + m.at("nb_aws"), m.at("records_written"));
  EXPECT_GT(m.at("nb_aws_after_selection"), 0);
  EXPECT_LT(m.at("nb_aws_after_selection"), m.at("nb_aws"));  // the stations at sea go
}

// The reader keeps some offshore stations, but the selection keeps none of them.
TEST(MakeInputs, OffshoreStationsAllFailTheSelection) {
  const auto m = manifest(generated({"--stations", "200", "--offshore"}));
  EXPECT_EQ(m.at("records_written"), 200);
  EXPECT_GT(m.at("nb_aws"), 0);
  EXPECT_EQ(m.at("nb_aws_after_selection"), 0);
}

// Asking for 9000 records stops writing once 7136 would pass the reader, so fewer records are
// written. The parsed count must match records_written, so no partial record is left at the end.
TEST(MakeInputs, StationTableStopsAtTheProgramsCapacity) {
  const std::string& dir = generated({"--stations", "9000"});
  const auto m = manifest(dir);
  EXPECT_EQ(m.at("nb_aws"), 7136);
  EXPECT_LT(m.at("records_written"), 9000);
  EXPECT_EQ(static_cast<long>(parse_station_table(read_text(dir + "/data.csv")).size()), m.at("records_written"));
}

// A second run into a fresh directory must reproduce every file byte for byte, the manifest
// included. A different seed must change data.csv. The set made by the second run is not cached
// and goes away with the scratch_dir at the end of this test.
TEST(MakeInputs, TheSeedDecidesEveryFile) {
  const std::string& first = generated(short_table);
  scratch_dir again;
  ASSERT_EQ(run_generator({again.path(), "--stations", "300"}).status, 0);
  for (const char* file : {"bedmap2.nc", "Tavrek_mask.nc", "HIRcst_AN11km_498x386.cdf", "HIR011_SMB.nc", "data.csv",
                           "make_inputs_manifest.txt"}) {
    // EXPECT_TRUE on the comparison means a failure reports only the file's name; EXPECT_EQ would
    // print both contents.
    EXPECT_TRUE(read_text(first + "/" + file) == read_text(again.file(file))) << file << " differs between runs";
  }
  const std::string& other = generated({"--stations", "300", "--seed", "2"});
  EXPECT_NE(read_text(first + "/data.csv"), read_text(other + "/data.csv"));
}

TEST(MakeInputs, BadArgumentsEndWithUsageAndStatusOne) {
  scratch_dir dir;
  // The bad lists are: no arguments, --stations without a value, a count that is not a number, a
  // negative seed, an unknown option, and a second directory. Each must end with status 1 and the
  // usage line on standard error.
  const std::vector<std::string> cases[] = {
      {},
      {dir.path(), "--stations"},
      {dir.path(), "--stations", "many"},
      {dir.path(), "--seed", "-3"},
      {dir.path(), "--colour"},
      {dir.path(), dir.path()},
  };
  for (const auto& args : cases) {
    const child_result r = run_generator(args);
    EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: make_inputs OUTDIR"), std::string::npos) << r.err;
  }
}

}  // namespace
