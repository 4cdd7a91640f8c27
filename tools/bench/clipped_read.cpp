// Times clipped reads through KZread against a plain contiguous read of the
// same rows, on a deflated, chunked netCDF-4 field of 6667 x 6667 floats,
// and checks that every read gives the same values bit for bit.
//
//   bench_clipped_read [directory] [--with-mapped]
//
// The field file is written into the directory (default /tmp) and removed
// at the end. Each read takes 50 rows from row 3001:
//   plain     nc_get_vara_float of the 50 full rows, straight into memory;
//   exact     KZread with NI the file's width (the reads the program makes);
//   wide      KZread with NI one more than the width (clipped in x);
//   shifted   KZread from I1 = 2 with NI the full width (clipped in x);
//   tall      KZread of 51 rows from the last 50 (clipped in y, NI wider).
// --with-mapped adds the one mapped read (nc_get_varm_float) of the wide
// case, the transfer the clipped reads used to make.
// Each case runs `repeats` times; the best time counts.

#include <netcdf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "full_size.hpp"
#include "libKZ_fast.hpp"

namespace {

// A field the size of Bedmap2's, the largest the program reads.
constexpr int width = obsmatch::full_size::bedmap_n;   // x
constexpr int height = obsmatch::full_size::bedmap_n;  // y
constexpr int deflate_level = 4;
constexpr int rows = 50;
constexpr int first_row = 3001;  // 1-based
constexpr int repeats = 3;
// What VAR holds before a read: elements outside the region must keep it.
constexpr float before = -12345.0f;

void check(int status, const char* what) {
  if (status == NC_NOERR) return;
  std::fprintf(stderr, "bench_clipped_read: %s: %s\n", what, nc_strerror(status));
  std::exit(1);
}

// A smooth field with some noise in its low bits, so that deflate has work
// of the kind a model field gives it.
float field_value(int i, int j) {
  const float smooth = 250.0f * std::sin(0.0011f * static_cast<float>(i)) * std::cos(0.0007f * static_cast<float>(j));
  const unsigned noise = (static_cast<unsigned>(i) * 2654435761u) ^ (static_cast<unsigned>(j) * 40503u);
  return smooth + static_cast<float>(noise % 1000u) * 1.0e-3f;
}

// Dimensions y, x with coordinate variables and the float variable "FLD",
// deflated, in netCDF's default chunking; the chunk shape is printed.
void write_field(const std::string& path) {
  int ncid, dims[2], xid, yid, varid;
  check(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &ncid), "create");
  check(nc_def_dim(ncid, "y", height, &dims[0]), "def y");
  check(nc_def_dim(ncid, "x", width, &dims[1]), "def x");
  check(nc_def_var(ncid, "y", NC_FLOAT, 1, &dims[0], &yid), "var y");
  check(nc_def_var(ncid, "x", NC_FLOAT, 1, &dims[1], &xid), "var x");
  check(nc_def_var(ncid, "FLD", NC_FLOAT, 2, dims, &varid), "var FLD");
  check(nc_def_var_deflate(ncid, varid, 0, 1, deflate_level), "deflate");
  check(nc_put_att_text(ncid, varid, "units", 6, "kg m-2"), "units");
  check(nc_enddef(ncid), "enddef");
  std::vector<float> coordinate(static_cast<std::size_t>(width));
  for (int k = 0; k < width; ++k) coordinate[static_cast<std::size_t>(k)] = static_cast<float>(k + 1);
  check(nc_put_var_float(ncid, xid, coordinate.data()), "x values");
  check(nc_put_var_float(ncid, yid, coordinate.data()), "y values");
  // One write of the whole field: row by row, each row would recompress
  // every chunk it crosses.
  std::vector<float> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int j = 1; j <= height; ++j)
    for (int i = 1; i <= width; ++i)
      values[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(width) * static_cast<std::size_t>(j - 1)] =
          field_value(i, j);
  check(nc_put_var_float(ncid, varid, values.data()), "values");
  std::size_t chunks[2] = {0, 0};
  int storage = 0;
  check(nc_inq_var_chunking(ncid, varid, &storage, chunks), "chunking");
  std::printf("field %d x %d, deflate %d, chunks %zu (y) x %zu (x)\n", width, height, deflate_level, chunks[0],
              chunks[1]);
  check(nc_close(ncid), "close");
}

double best_seconds(const std::function<void()>& read) {
  double best = 1.0e30;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    read();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

// One KZread case: the request, and where the rows read land in VAR.
struct clipped_case {
  const char* name;
  int I1, J1, NI, NJ;
  int columns;    // x count read (after the clip)
  int row_count;  // y count read (after the clip)
};

// The rows of the plain read from `first_row`, `columns` wide from column
// I1, compared bit for bit with VAR's rows; the rest of VAR must still hold
// `before`.
bool same_values(const clipped_case& c, const std::vector<float>& var, int plain_first_row,
                 const std::vector<float>& plain) {
  for (int j = 1; j <= c.NJ; ++j)
    for (int i = 1; i <= c.NI; ++i) {
      const float got = var[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(c.NI) * static_cast<std::size_t>(j - 1)];
      float want = before;
      if (i <= c.columns && j <= c.row_count) {
        const int file_row = c.J1 + j - 1 - plain_first_row;  // row within the plain read
        want = plain[static_cast<std::size_t>(c.I1 + i - 2) + static_cast<std::size_t>(width) * static_cast<std::size_t>(file_row)];
      }
      if (std::memcmp(&got, &want, sizeof got) != 0) return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = "/tmp";
  bool with_mapped = false;
  for (int a = 1; a < argc; ++a) {
    if (std::string(argv[a]) == "--with-mapped")
      with_mapped = true;
    else
      directory = argv[a];
  }
  const std::string path = directory + "/bench_clipped_read.nc";
  write_field(path);
  fieldio::KZparam("RESET_PARAMS_", 0.0f);

  int ncid, varid;
  check(nc_open(path.c_str(), NC_NOWRITE, &ncid), "open");
  check(nc_inq_varid(ncid, "FLD", &varid), "FLD");

  // The plain read covers the rows of every case (first_row .. height).
  const int plain_rows = height - first_row + 1;
  std::vector<float> all_rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(plain_rows));
  {
    const std::size_t start[2] = {static_cast<std::size_t>(first_row - 1), 0};
    const std::size_t count[2] = {static_cast<std::size_t>(plain_rows), static_cast<std::size_t>(width)};
    check(nc_get_vara_float(ncid, varid, start, count, all_rows.data()), "reference rows");
  }

  std::vector<float> plain(static_cast<std::size_t>(width) * rows);
  const double plain_time = best_seconds([&] {
    const std::size_t start[2] = {static_cast<std::size_t>(first_row - 1), 0};
    const std::size_t count[2] = {rows, static_cast<std::size_t>(width)};
    check(nc_get_vara_float(ncid, varid, start, count, plain.data()), "plain read");
  });
  std::printf("%-8s %8.3f s  (nc_get_vara_float, %d rows)\n", "plain", plain_time, rows);

  const clipped_case cases[] = {
      {"exact", 1, first_row, width, rows, width, rows},
      {"wide", 1, first_row, width + 1, rows, width, rows},
      {"shifted", 2, first_row, width, rows, width - 1, rows},
      {"tall", 1, height - rows + 1, width + 1, rows + 1, width, rows},
  };
  bool all_same = true;
  std::vector<float> x(static_cast<std::size_t>(width) + 1), y(static_cast<std::size_t>(rows) + 1), z(1);
  padded_text units(31, "");
  for (const clipped_case& c : cases) {
    std::vector<float> var(static_cast<std::size_t>(c.NI) * static_cast<std::size_t>(c.NJ));
    double seconds = 1.0e30;
    for (int r = 0; r < repeats; ++r) {
      std::fill(var.begin(), var.end(), before);
      std::fflush(stdout);
      const auto t0 = std::chrono::steady_clock::now();
      fieldio::KZread(ncid, "FLD", 1, 1, c.I1, c.J1, c.NI, c.NJ, 1, x, y, z, units, var);
      const auto t1 = std::chrono::steady_clock::now();
      seconds = std::min(seconds, std::chrono::duration<double>(t1 - t0).count());
    }
    const bool same = same_values(c, var, first_row, all_rows);
    all_same = all_same && same;
    std::printf("%-8s %8.3f s  ratio %6.2f  I1 %d J1 %d NI %d NJ %d  values %s\n", c.name, seconds,
                seconds / plain_time, c.I1, c.J1, c.NI, c.NJ, same ? "identical" : "DIFFER");
  }

  if (with_mapped) {
    std::vector<float> var(static_cast<std::size_t>(width + 1) * rows, before);
    const std::size_t start[2] = {static_cast<std::size_t>(first_row - 1), 0};
    const std::size_t count[2] = {rows, static_cast<std::size_t>(width)};
    const std::ptrdiff_t map[2] = {width + 1, 1};
    const auto t0 = std::chrono::steady_clock::now();
    check(nc_get_varm_float(ncid, varid, start, count, nullptr, map, var.data()), "mapped read");
    const auto t1 = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    std::printf("%-8s %8.3f s  ratio %6.2f  (nc_get_varm_float of the wide case, once)\n", "mapped", seconds,
                seconds / plain_time);
  }

  check(nc_close(ncid), "close");
  std::remove(path.c_str());
  return all_same ? 0 : 1;
}
