// Boxes moved through one contiguous transfer give what netCDF's mapped
// transfer of the same box and map gives, on a classic and on a deflated,
// chunked netCDF-4 file, and leave the array outside the box alone.
#include <gtest/gtest.h>

#include <netcdf.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "nc_box.hpp"
#include "netcdf_fixture.hpp"

using fieldio::nc_box;

namespace {

// Variables "A" and "B" on (t, z, y, x) = (3, 4, 5, 6), netCDF order, both
// holding the value n + 1 at storage position n.
constexpr std::size_t lengths[4] = {3, 4, 5, 6};
constexpr std::size_t file_values = 3 * 4 * 5 * 6;

void write_pair_file(const std::string& path, bool deflated) {
  int ncid;
  nc_check(nc_create(path.c_str(), deflated ? NC_CLOBBER | NC_NETCDF4 : NC_CLOBBER, &ncid), "create");
  int dims[4];
  const char* names[4] = {"t", "z", "y", "x"};
  for (int d = 0; d < 4; ++d) nc_check(nc_def_dim(ncid, names[d], lengths[d], &dims[d]), "def_dim");
  std::vector<float> values(file_values);
  for (std::size_t n = 0; n < values.size(); ++n) values[n] = static_cast<float>(n + 1);
  for (const char* var : {"A", "B"}) {
    int varid;
    nc_check(nc_def_var(ncid, var, NC_FLOAT, 4, dims, &varid), "def_var");
    if (deflated) {
      const std::size_t chunks[4] = {1, 2, 2, 4};
      nc_check(nc_def_var_chunking(ncid, varid, NC_CHUNKED, chunks), "chunking");
      nc_check(nc_def_var_deflate(ncid, varid, 0, 1, 4), "deflate");
    }
  }
  nc_check(nc_enddef(ncid), "enddef");
  for (const char* var : {"A", "B"}) {
    int varid;
    nc_check(nc_inq_varid(ncid, var, &varid), "varid");
    nc_check(nc_put_var_float(ncid, varid, values.data()), "values");
  }
  nc_check(nc_close(ncid), "close");
}

// A box of the 4-dimensional variables and its map into an array of
// `array_size` values (rank 4 throughout; a count of 1 stands for a
// dimension the box does not run along).
struct box_case {
  const char* what;
  std::array<std::size_t, 4> start, count;
  std::array<std::ptrdiff_t, 4> map;
  std::size_t array_size;
};

const box_case cases[] = {
    {"in storage order", {1, 0, 0, 0}, {1, 4, 5, 6}, {0, 30, 6, 1}, 120},
    {"rows cut short of the array's rows", {0, 0, 1, 2}, {1, 1, 4, 4}, {0, 0, 7, 1}, 28},
    {"levels below rows cut short", {2, 1, 0, 0}, {1, 3, 5, 5}, {0, 42, 7, 1}, 126},
    {"levels below a cut y", {0, 0, 2, 0}, {1, 4, 3, 6}, {0, 30, 6, 1}, 120},
    {"a table with room for more rows, as the per-level pairs", {0, 0, 0, 1}, {1, 1, 2, 5}, {0, 0, 500, 1}, 1000},
    {"a transposed map", {0, 0, 0, 0}, {1, 1, 5, 6}, {0, 0, 1, 5}, 30},
    {"an empty box", {0, 0, 0, 0}, {1, 1, 0, 6}, {0, 0, 7, 1}, 8},
};

// An array whose element n holds -(n + 1): every element tells whether,
// and from where, it was written.
std::vector<float> marked(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = -static_cast<float>(k + 1);
  return v;
}

std::vector<std::uint32_t> bits(const std::vector<float>& v) {
  std::vector<std::uint32_t> b;
  for (float f : v) b.push_back(std::bit_cast<std::uint32_t>(f));
  return b;
}

nc_box as_box(const box_case& c) {
  nc_box box;
  box.rank = 4;
  box.start = c.start;
  box.count = c.count;
  box.map = c.map;
  return box;
}

// The file of the test's format, written afresh, with "A" opened in `mode`.
class NcBox : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { write_pair_file(path, GetParam()); }
  void open_a(int mode) {
    nc_check(nc_open(path.c_str(), mode, &ncid), "open");
    nc_check(nc_inq_varid(ncid, "A", &varid), "varid");
  }
  scratch_dir dir;
  const std::string path = dir.file("boxes.nc");
  int ncid = -1;
  int varid = -1;
};

TEST_P(NcBox, GetGivesWhatTheMappedReadGives) {
  open_a(NC_NOWRITE);
  for (const box_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> got = marked(c.array_size);
    std::vector<float> want = got;
    ASSERT_EQ(fieldio::get_box_floats(ncid, varid, as_box(c), got.data()), NC_NOERR);
    nc_check(nc_get_varm_float(ncid, varid, c.start.data(), c.count.data(), nullptr, c.map.data(), want.data()),
             "mapped read");
    EXPECT_EQ(bits(got), bits(want));
  }
  nc_close(ncid);
}

TEST_P(NcBox, PutWritesWhatTheMappedWriteWrites) {
  for (const box_case& c : cases) {
    SCOPED_TRACE(c.what);
    open_a(NC_WRITE);
    int b;
    nc_check(nc_inq_varid(ncid, "B", &b), "varid B");
    const std::vector<float> array = marked(c.array_size);
    ASSERT_EQ(fieldio::put_box_floats(ncid, varid, as_box(c), array.data()), NC_NOERR);
    nc_check(nc_put_varm_float(ncid, b, c.start.data(), c.count.data(), nullptr, c.map.data(), array.data()),
             "mapped write");
    nc_check(nc_close(ncid), "close");
    EXPECT_EQ(bits(read_back(path, "A")), bits(read_back(path, "B")));
  }
}

// A box netCDF refuses is refused with the status of the mapped transfer.
TEST_P(NcBox, RefusedBoxesGiveTheMappedTransfersStatus) {
  const box_case refused[] = {
      {"start beyond the file", {3, 0, 0, 0}, {1, 1, 2, 6}, {0, 0, 7, 1}, 14},
      {"count past the file", {0, 0, 0, 2}, {1, 1, 2, 6}, {0, 0, 7, 1}, 14},
      {"a start that wrapped below 0", {static_cast<std::size_t>(-1), 0, 0, 0}, {1, 1, 2, 6}, {0, 0, 7, 1}, 14},
  };
  open_a(NC_WRITE);
  for (const box_case& c : refused) {
    SCOPED_TRACE(c.what);
    std::vector<float> array = marked(c.array_size);
    const std::vector<float> before = array;
    const int mapped_get = nc_get_varm_float(ncid, varid, c.start.data(), c.count.data(), nullptr, c.map.data(),
                                             std::vector<float>(c.array_size).data());
    EXPECT_NE(mapped_get, NC_NOERR);
    EXPECT_EQ(fieldio::get_box_floats(ncid, varid, as_box(c), array.data()), mapped_get);
    EXPECT_EQ(bits(array), bits(before));
    const int mapped_put = nc_put_varm_float(ncid, varid, c.start.data(), c.count.data(), nullptr, c.map.data(),
                                             array.data());
    EXPECT_EQ(fieldio::put_box_floats(ncid, varid, as_box(c), array.data()), mapped_put);
  }
  nc_close(ncid);
}

INSTANTIATE_TEST_SUITE_P(Formats, NcBox, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "deflated_netcdf4" : "classic"; });

}  // namespace
