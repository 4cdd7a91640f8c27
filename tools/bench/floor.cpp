// The floor of a full obsmatch run: what any run has to do at least, on
// one thread.
//
//   bench_floor INPUT_DIR
//
// Reads every variable of every netCDF input in INPUT_DIR whole through
// the netCDF library (and the other inputs as plain bytes), then maps the
// daily cube at full size (498 x 386 x 366 x 29, 8.2 GB) as the run does,
// huge pages advised, and writes every value once on this thread. Figures
// go to standard error; exit status 1 when an input cannot be read.

#include <netcdf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_clock.hpp"
#include "daily_cube.hpp"
#include "full_size.hpp"

using namespace obsmatch;

namespace {

constexpr int full_ni = full_size::model_ni;
constexpr int full_nj = full_size::model_nj;

using bench::clock_type;
using bench::seconds_since;

bool check(int status, const std::string& what) {
  if (status == NC_NOERR) return true;
  std::fprintf(stderr, "bench_floor: %s: %s\n", what.c_str(), nc_strerror(status));
  return false;
}

// Reads every variable of a netCDF file whole; returns the bytes read, or
// -1 after a failure.
long long read_netcdf(const std::string& path) {
  int ncid;
  if (!check(nc_open(path.c_str(), NC_NOWRITE, &ncid), path)) return -1;
  int nvars = 0;
  long long total = 0;
  bool ok = check(nc_inq_nvars(ncid, &nvars), path);
  std::vector<unsigned char> buffer;
  for (int v = 0; ok && v < nvars; ++v) {
    nc_type type;
    int ndims;
    int dims[NC_MAX_VAR_DIMS];
    ok = check(nc_inq_var(ncid, v, nullptr, &type, &ndims, dims, nullptr), path);
    std::size_t size = 0;
    if (ok) ok = check(nc_inq_type(ncid, type, nullptr, &size), path);
    for (int d = 0; ok && d < ndims; ++d) {
      std::size_t len;
      ok = check(nc_inq_dimlen(ncid, dims[d], &len), path);
      size *= len;
    }
    if (!ok || size == 0) continue;
    buffer.resize(size);
    ok = check(nc_get_var(ncid, v, buffer.data()), path);
    total += static_cast<long long>(size);
  }
  ok = check(nc_close(ncid), path) && ok;
  return ok ? total : -1;
}

long long read_plain(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  long long total = 0;
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) total += in.gcount();
  return in.bad() ? -1 : total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_floor INPUT_DIR\n");
    return 2;
  }
  auto start = clock_type::now();
  long long netcdf_bytes = 0;
  long long plain_bytes = 0;
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  for (const auto& path : inputs) {
    const std::string ext = path.extension().string();
    const bool netcdf = ext == ".nc" || ext == ".cdf";
    const long long n = netcdf ? read_netcdf(path.string()) : read_plain(path.string());
    if (n < 0) {
      std::fprintf(stderr, "bench_floor: cannot read %s\n", path.c_str());
      return 1;
    }
    (netcdf ? netcdf_bytes : plain_bytes) += n;
  }
  const double read_time = seconds_since(start);

  start = clock_type::now();
  daily_cube cube(full_ni, full_nj);
  for (int yi = 1; yi <= cube_years; ++yi)
    for (int d = 1; d <= day_planes; ++d) {
      std::span<float> p = cube.plane(d, yi);
      std::fill(p.begin(), p.end(), static_cast<float>(d));
    }
  const double write_time = seconds_since(start);
  std::fprintf(stderr,
               "bench_floor: read %lld bytes of netCDF values and %lld plain bytes in %.2f s; "
               "wrote %zu bytes of cube in %.2f s; peak RSS %.3f GiB\n",
               netcdf_bytes, plain_bytes, read_time, cube.bytes(), write_time, bench::peak_rss_bytes() / (1024.0 * 1024.0 * 1024.0));
  return 0;
}
