// Classic-format files (CDF-1, CDF-2, CDF-5) are checked before netCDF
// reads them: a file shorter than its header declares is refused (netCDF
// itself would read the missing end as zeros), and so is a header whose
// counts and lengths the file cannot hold (netCDF would crash on them or
// allocate gigabytes).
#include <gtest/gtest.h>

#include <netcdf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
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

// `text` as a regular expression that matches it literally.
std::string regex_quoted(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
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

using ClassicHeader = library_test;

// The header's declared length is the length that netCDF gives the file,
// for each classic format and record layout.
TEST_F(ClassicHeader, HeaderDeclaresTheLengthOfTheWholeFile) {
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

TEST_F(ClassicHeader, CompleteFilesAreRead) {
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
TEST_F(ClassicHeader, TruncatedDataStopsTheOpen) {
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

// A header cut short is refused before netCDF reads it; a file too short
// to show the "CDF" is left to netCDF, which refuses it itself.
TEST_F(ClassicHeader, TruncatedHeaderStopsTheOpen) {
  for (const classic_kind& kind : kinds) {
    for (std::size_t cut : {2, 7, 40, 64, 100}) {
      SCOPED_TRACE(std::string(kind.what) + ": header cut to " + std::to_string(cut) + " bytes");
      const std::string path = dir.file("f.nc");
      write_classic(path, kind);
      ASSERT_LT(cut, read_classic_header(path).layout.header_end);
      cut_to(path, cut);
      const child_result r = run_in_child([&] {
        read_field(path);
        std::printf("read\n");
      });
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "Stopped\n");
      if (cut < 3) {
        EXPECT_EQ(r.out, text_records({"Error opening file: " + path}) + nc_failure_records("KZropen", NC_ENOTNC));
        continue;
      }
      // Cut inside a word, or after a count whose entries are missing.
      const std::string length = std::to_string(cut);
      const std::regex expected(
          regex_quoted(text_records({"Error opening file: " + path, "IN ROUTINE KZropen",
                                     "File " + path + " cannot be used:"})) +
          "(   its header is truncated: the file ends at " + length + " bytes\n"
          "|   its header declares [0-9]+ [a-z]+s,\n   more than the file's " + length + " bytes can hold\n)");
      EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
    }
  }
}

// The same check guards the opens for writing; the refused file is left as
// it was (netCDF would pad it with zeros to its declared length on close).
TEST_F(ClassicHeader, OpenForWritingAlsoRefusesATruncatedFile) {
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

// A classic file built byte by byte, so that the tests know where each
// field of its header lies: dimensions y = 2 and x = 3, the global text
// attribute "title", and the float variables x(x) with the text attribute
// "units", y(y) and T(y, x), holding ramp(3), ramp(2) and the grid values.
// List tags of a classic header.
constexpr std::uint32_t dimension_tag = 0x0A;
constexpr std::uint32_t variable_tag = 0x0B;
constexpr std::uint32_t attribute_tag = 0x0C;

class built_classic {
public:
  built_classic(int version, std::size_t title_length);
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  void write(const std::string& path) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  }

  // A marked field of the header: where it begins and its width.
  struct field {
    std::size_t at;
    int width;
  };
  field marked(const std::string& name) const { return marks_.at(name); }
  // The field's value with its top bit set, written into the bytes.
  std::uint64_t set_top_bit(const std::string& name);

private:
  int count_width() const { return version_ == 5 ? 8 : 4; }
  int offset_width() const { return version_ == 1 ? 4 : 8; }
  void word(std::uint64_t v, int width, const char* mark = nullptr) {
    if (mark != nullptr) marks_[mark] = {bytes_.size(), width};
    for (int k = width - 1; k >= 0; --k) bytes_.push_back(static_cast<unsigned char>(v >> (8 * k)));
  }
  void u32(std::uint32_t v) { word(v, 4); }
  void count(std::uint64_t n, const char* mark = nullptr) { word(n, count_width(), mark); }
  void padded(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  void name(const std::string& n, const char* mark = nullptr) {
    count(n.size(), mark);
    padded(n);
  }
  void text_attribute(const std::string& n, const std::string& value, const char* mark) {
    name(n);
    u32(NC_CHAR);
    count(value.size(), mark);
    padded(value);
  }
  // A float variable without attributes but those given; its begin offset
  // is patched once the header is complete.
  void variable(const std::string& n, const std::vector<std::uint64_t>& dims, std::size_t values,
                const std::function<void()>& attributes, const char* rank_mark = nullptr) {
    name(n);
    count(dims.size(), rank_mark);
    for (std::uint64_t d : dims) count(d);
    attributes();
    u32(NC_FLOAT);
    count(values * sizeof(float));
    begins_.push_back(bytes_.size());
    word(0, offset_width(), n == "T" ? "data offset" : nullptr);
  }
  void floats(const std::vector<float>& values) {
    for (float v : values) {
      std::uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      u32(bits);
    }
  }

  int version_;
  std::vector<unsigned char> bytes_;
  std::map<std::string, field> marks_;
  std::vector<std::size_t> begins_;
};

built_classic::built_classic(int version, std::size_t title_length) : version_(version) {
  padded("CDF");
  bytes_.back() = static_cast<unsigned char>(version);
  count(0);  // records
  u32(dimension_tag);
  count(2, "dimension count");
  name("y");
  count(2);
  name("x", "name length");
  count(3, "dimension length");
  u32(attribute_tag);
  count(1);
  text_attribute("title", std::string(title_length, 't'), "attribute length");
  u32(variable_tag);
  count(3, "variable count");
  const auto no_attributes = [this] {
    u32(0);
    count(0);
  };
  variable("x", {1}, 3, [this] {
    u32(attribute_tag);
    count(1, "attribute count");
    text_attribute("units", "m", nullptr);
  });
  variable("y", {0}, 2, no_attributes);
  variable("T", {0, 1}, 6, no_attributes, "variable rank");
  // The data right after the header, in the order of the variables.
  std::size_t begin = bytes_.size();
  const std::size_t sizes[] = {3, 2, 6};
  for (std::size_t v = 0; v < 3; ++v) {
    for (int k = 0; k < offset_width(); ++k)
      bytes_[begins_[v] + static_cast<std::size_t>(k)] =
          static_cast<unsigned char>(begin >> (8 * (offset_width() - 1 - k)));
    begin += sizes[v] * sizeof(float);
  }
  floats(ramp(3));
  floats(ramp(2));
  floats(grid_values({{"y", 2}, {"x", 3}}));
}

std::uint64_t built_classic::set_top_bit(const std::string& name) {
  const field f = marked(name);
  bytes_[f.at] |= 0x80;
  std::uint64_t v = 0;
  for (int k = 0; k < f.width; ++k) v = v << 8 | bytes_[f.at + static_cast<std::size_t>(k)];
  return v;
}

constexpr int classic_versions[] = {1, 2, 5};
// A title that fits the check's window, and one that does not.
constexpr std::size_t title_lengths[] = {7, 20000};

// The built file is one that netCDF reads as it was meant, in each version.
TEST_F(ClassicHeader, BuiltFileIsRead) {
  for (int version : classic_versions) {
    for (std::size_t title : title_lengths) {
      SCOPED_TRACE("CDF-" + std::to_string(version) + ", title of " + std::to_string(title));
      reset_library_state();
      const std::string path = dir.file("b.nc");
      const built_classic b(version, title);
      b.write(path);
      const classic_header h = read_classic_header(path);
      EXPECT_TRUE(h.complete()) << h.problem;
      EXPECT_EQ(h.layout.declared_length(), b.bytes().size());
      testing::internal::CaptureStdout();
      const std::vector<float> values = read_field(path);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(values, grid_values({{"y", 2}, {"x", 3}}));
      reset_library_state();
    }
  }
}

// The top bit set in a count or a length of the header: the open is
// refused before netCDF reads the file, for reading and for writing, and
// the file is left as it was. Counts and lengths are held against the rest
// of the file; a dimension length and a data offset show in the length
// that the header declares.
struct damage_case {
  const char* field;
  // The records after "File <path>", for the file's length and the
  // field's damaged value, as a regular expression.
  std::string (*records)(std::uint64_t length, std::uint64_t value);
};

std::string cannot_hold(const std::string& what, std::uint64_t length) {
  return " cannot be used:\n   its header declares " + what + ",\n   more than the file's " +
         std::to_string(length) + " bytes can hold\n";
}
std::string declared_beyond(std::uint64_t length, const std::string& declared) {
  return " is truncated:\n   " + std::to_string(length) + " bytes, its header declares " + declared + " bytes\n";
}

const damage_case damage_cases[] = {
    {"dimension count", [](std::uint64_t l, std::uint64_t v) { return cannot_hold(std::to_string(v) + " dimensions", l); }},
    {"variable count", [](std::uint64_t l, std::uint64_t v) { return cannot_hold(std::to_string(v) + " variables", l); }},
    {"attribute count", [](std::uint64_t l, std::uint64_t v) { return cannot_hold(std::to_string(v) + " attributes", l); }},
    {"attribute length",
     [](std::uint64_t l, std::uint64_t v) { return cannot_hold("an attribute of " + std::to_string(v) + " values", l); }},
    {"name length", [](std::uint64_t l, std::uint64_t v) { return cannot_hold("a name of " + std::to_string(v) + " bytes", l); }},
    {"variable rank",
     [](std::uint64_t l, std::uint64_t v) { return cannot_hold("a variable of " + std::to_string(v) + " dimensions", l); }},
    {"dimension length", [](std::uint64_t l, std::uint64_t) { return declared_beyond(l, "[0-9]+"); }},
    // T is the last variable: its data, 24 bytes, ends the declared length.
    {"data offset", [](std::uint64_t l, std::uint64_t v) { return declared_beyond(l, std::to_string(v + 24)); }},
};

TEST_F(ClassicHeader, DamagedHeaderStopsTheOpenBeforeNetcdfReadsIt) {
  struct opener {
    const char* routine;
    void (*open)(const std::string& path);
  };
  const opener openers[] = {
      {"KZropen", [](const std::string& path) { read_field(path); }},
      {"KZwopen", [](const std::string& path) { int id; KZwopen(path, id); }},
  };
  for (int version : classic_versions) {
    for (const damage_case& c : damage_cases) {
      built_classic b(version, title_lengths[0]);
      const std::uint64_t value = b.set_top_bit(c.field);
      const std::uint64_t length = b.bytes().size();
      for (const opener& o : openers) {
        SCOPED_TRACE("CDF-" + std::to_string(version) + ", " + c.field + ", " + o.routine);
        const std::string path = dir.file("d.nc");
        b.write(path);
        const child_result r = run_in_child([&] {
          o.open(path);
          std::printf("opened\n");
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Stopped\n");
        const std::regex expected(
            regex_quoted(text_records({"Error opening file: " + path, std::string("IN ROUTINE ") + o.routine})) +
            regex_quoted(" File " + path) + c.records(length, value));
        EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(after, b.bytes()) << "the refused file was changed";
      }
    }
  }
}

// The check reads a file through a window; held whole in memory, the same
// bytes give the same verdict.
TEST_F(ClassicHeader, FileAndMemoryGiveTheSameVerdict) {
  for (int version : classic_versions) {
    for (std::size_t title : title_lengths) {
      for (const char* field : {"", "dimension count", "attribute length", "variable rank", "data offset"}) {
        SCOPED_TRACE("CDF-" + std::to_string(version) + ", title of " + std::to_string(title) + ", " + field);
        built_classic b(version, title);
        if (*field != '\0') b.set_top_bit(field);
        const std::string path = dir.file("m.nc");
        b.write(path);
        const classic_header from_file = read_classic_header(path);
        const classic_header from_memory = parse_classic_header(b.bytes());
        EXPECT_TRUE(from_file.classic);
        EXPECT_EQ(from_memory.classic, from_file.classic);
        EXPECT_EQ(from_memory.ok, from_file.ok);
        EXPECT_EQ(from_memory.problem, from_file.problem);
        EXPECT_EQ(from_memory.problem_more, from_file.problem_more);
        EXPECT_EQ(from_memory.file_length, from_file.file_length);
        EXPECT_EQ(from_memory.layout.declared_length(), from_file.layout.declared_length());
        EXPECT_EQ(from_memory.layout.header_end, from_file.layout.header_end);
      }
    }
  }
}

// Files that do not begin with "CDF" are netCDF's to judge.
TEST_F(ClassicHeader, OtherFilesAreLeftToNetcdf) {
  const std::string path = dir.file("h.nc");
  write_fixture(path, "T", {{"y", 2}, {"x", 3}}, grid_values({{"y", 2}, {"x", 3}}), "", 0, NC_CLOBBER | NC_NETCDF4);
  EXPECT_FALSE(read_classic_header(path).classic);
  const unsigned char not_classic[] = {'C', 'D', 'G', 1, 0, 0, 0, 0};
  EXPECT_FALSE(parse_classic_header(not_classic).classic);
  EXPECT_FALSE(read_classic_header(dir.file("missing.nc")).classic);
  EXPECT_FALSE(read_classic_header(dir.path()).classic);
}

}  // namespace
