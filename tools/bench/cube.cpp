// Measures the daily cube at full size (498 x 386 x 366 x 29, 8.2 GB):
//
//   bench_cube touch huge|plain
//       maps the cube with or without the huge-page advice and writes every
//       value once (the first touch the monthly loop makes);
//   bench_cube write SMB_FILE
//       writes the monthly file that `run` reads, 444 records of 498 x 386;
//   bench_cube run SMB_FILE [REFERENCE_STATIONS [THREADS]]
//       full working tables, the monthly loop over SMB_FILE (written first
//       when it does not exist), then extrapol2
//       for 7136 stations with long periods, both on THREADS threads
//       (default: every core), then the sums one station at a
//       time for the first REFERENCE_STATIONS stations (default 200),
//       compared bit for bit with the cube walk. Prints a hash of the cube
//       and one of a_mod, which runs on different numbers of threads must
//       share.
//
// The phases' own records go to standard output (send it to /dev/null);
// the figures go to standard error.

#include <netcdf.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_clock.hpp"
#include "calendar.hpp"
#include "daily_cube.hpp"
#include "full_size.hpp"
#include "period_sums.hpp"
#include "phases.hpp"

using namespace obsmatch;

namespace {

constexpr int full_ni = full_size::model_ni;
constexpr int full_nj = full_size::model_nj;
constexpr int smb_records = 444;

using bench::clock_type;
using bench::seconds_since;

double peak_rss_gb() { return bench::peak_rss_bytes() / 1.0e9; }

std::string anon_huge_pages() {
  std::ifstream in("/proc/self/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("AnonHugePages:", 0) == 0) return line;
  return "AnonHugePages: unknown";
}

void check(int status, const char* what) {
  if (status != NC_NOERR) {
    std::fprintf(stderr, "%s: %s\n", what, nc_strerror(status));
    std::exit(1);
  }
}

// 444 monthly records of "SMB" (kg m-2 s-1 scale) on the full model grid.
void write_smb_file(const std::string& path) {
  int ncid, dt, dy, dx, vt, vy, vx, v;
  check(nc_create(path.c_str(), NC_CLOBBER | NC_64BIT_OFFSET, &ncid), "create");
  check(nc_def_dim(ncid, "time", NC_UNLIMITED, &dt), "time");
  check(nc_def_dim(ncid, "y", full_nj, &dy), "y");
  check(nc_def_dim(ncid, "x", full_ni, &dx), "x");
  check(nc_def_var(ncid, "time", NC_FLOAT, 1, &dt, &vt), "time var");
  check(nc_def_var(ncid, "y", NC_FLOAT, 1, &dy, &vy), "y var");
  check(nc_def_var(ncid, "x", NC_FLOAT, 1, &dx, &vx), "x var");
  const int dims[] = {dt, dy, dx};
  check(nc_def_var(ncid, "SMB", NC_FLOAT, 3, dims, &v), "SMB var");
  check(nc_enddef(ncid), "enddef");
  std::vector<float> xs(full_ni), ys(full_nj), field(static_cast<std::size_t>(full_ni) * full_nj);
  for (int i = 0; i < full_ni; ++i) xs[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  for (int j = 0; j < full_nj; ++j) ys[static_cast<std::size_t>(j)] = static_cast<float>(j + 1);
  check(nc_put_var_float(ncid, vx, xs.data()), "x values");
  check(nc_put_var_float(ncid, vy, ys.data()), "y values");
  for (int r = 0; r < smb_records; ++r) {
    for (std::size_t k = 0; k < field.size(); ++k)
      field[k] = 1.0e-5f * std::sin(0.001f * static_cast<float>(k) + 0.3f * static_cast<float>(r));
    const std::size_t start[] = {static_cast<std::size_t>(r), 0, 0};
    const std::size_t count[] = {1, static_cast<std::size_t>(full_nj), static_cast<std::size_t>(full_ni)};
    check(nc_put_vara_float(ncid, v, start, count, field.data()), "SMB record");
    const std::size_t one = 1;
    const float t = static_cast<float>(r + 1);
    check(nc_put_vara_float(ncid, vt, start, &one, &t), "time value");
  }
  check(nc_close(ncid), "close");
}

// 7136 stations on random pixels, their four neighbours around them, with
// periods of 20 to 29 years.
void place_stations(obsmatch_tables& t) {
  station_table& st = t.st;
  std::mt19937 rng(7136);
  std::uniform_int_distribution<int> px(1, full_ni - 1), py(1, full_nj - 1), month(1, 12);
  std::uniform_int_distribution<int> start_year(1987, 1990), end_year(2010, 2015);
  std::uniform_real_distribution<float> km(0.5f, 8.0f);
  st.nb_aws = t.extents.stations;
  for (int s = 1; s <= st.nb_aws; ++s) {
    st.a_name(s) = "STATION " + std::to_string(s);
    const int x = px(rng), y = py(rng);
    const int nx[] = {x, x + 1, x, x + 1}, ny[] = {y, y, y + 1, y + 1};
    for (int n = 1; n <= neighbours; ++n) {
      st.i_pix(n, s) = nx[n - 1];
      st.j_pix(n, s) = ny[n - 1];
      st.d_pix(n, s) = km(rng);
    }
    st.a_yr1(s) = start_year(rng);
    st.a_yr2(s) = end_year(rng);
    st.a_dj1(s) = conversion_date(st.a_yr1(s), month(rng), 1);
    st.a_dj2(s) = conversion_date(st.a_yr2(s), month(rng), 31);
  }
}

int touch(bool huge) {
  auto start = clock_type::now();
  daily_cube cube(full_ni, full_nj, huge ? daily_cube::page_advice::huge_pages : daily_cube::page_advice::plain_pages);
  const double mapped = seconds_since(start);
  start = clock_type::now();
  for (int yi = 1; yi <= cube_years; ++yi)
    for (int d = 1; d <= day_planes; ++d) {
      std::span<float> p = cube.plane(d, yi);
      std::fill(p.begin(), p.end(), 1.0f);
    }
  const double touched = seconds_since(start);
  std::fprintf(stderr, "pages %s: map %.4f s, first touch of %zu bytes %.2f s, peak RSS %.3f GB, %s\n",
               huge ? "huge (MADV_HUGEPAGE)" : "plain", mapped, cube.bytes(), touched, peak_rss_gb(),
               anon_huge_pages().c_str());
  return 0;
}

// A 64-bit hash of `bytes` (a multiple of 8 bytes) that any changed bit
// alters.
std::uint64_t hash_words(const void* data, std::size_t bytes) {
  const auto* words = static_cast<const std::uint64_t*>(data);
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t k = 0; k < bytes / 8; ++k) h = (h ^ words[k]) * 1099511628211ull;
  return h;
}

int run(const std::string& smb_file, int reference_stations, unsigned threads) {
  struct stat info {};
  if (stat(smb_file.c_str(), &info) != 0) {
    const auto start = clock_type::now();
    write_smb_file(smb_file);
    std::fprintf(stderr, "wrote %s in %.1f s\n", smb_file.c_str(), seconds_since(start));
  }
  auto start = clock_type::now();
  obsmatch_tables t;  // full extents, Bedmap2 grids included
  std::fprintf(stderr, "tables: %.2f s, peak RSS %.3f GB\n", seconds_since(start), peak_rss_gb());
  t.mf.fnamnc = smb_file;
  place_stations(t);

  start = clock_type::now();
  daily_cube cube(full_ni, full_nj);
  std::fprintf(stderr, "cube mapped: %.4f s\n", seconds_since(start));
  start = clock_type::now();
  fill_daily_cube(t.mf.fnamnc, t.mf.m_var1, cube, threads);
  std::fflush(stdout);
  std::fprintf(stderr, "fill_daily_cube (348 reads, first touch, writes), %u threads: %.2f s, peak RSS %.3f GB, %s\n",
               threads, seconds_since(start), peak_rss_gb(), anon_huge_pages().c_str());

  start = clock_type::now();
  extrapol2(t.st, t.mg.m_sh, cube, threads);
  std::fflush(stdout);
  long long days = 0;
  for (int s = 1; s <= t.st.nb_aws; ++s) days += t.st.a_ndays(s);
  std::fprintf(stderr, "extrapol2 (%d stations, %lld values summed), %u threads: %.2f s, peak RSS %.3f GB\n",
               t.st.nb_aws, days * neighbours, threads, seconds_since(start), peak_rss_gb());
  std::vector<float> a_mod;
  for (int s = 1; s <= t.st.nb_aws; ++s) a_mod.push_back(t.st.a_mod(s));
  std::fprintf(stderr, "hash of the cube %016llx, of a_mod %016llx\n",
               static_cast<unsigned long long>(hash_words(cube.plane(1, 1).data(), cube.bytes())),
               static_cast<unsigned long long>(hash_words(a_mod.data(), a_mod.size() * sizeof(float))));

  // The sums one station at a time, on a subset, against the cube walk.
  const int n_ref = std::min(reference_stations, t.st.nb_aws);
  std::vector<period_request> requests;
  for (int s = 1; s <= n_ref; ++s)
    for (int n = 1; n <= neighbours; ++n)
      requests.push_back({t.st.i_pix(n, s), t.st.j_pix(n, s), {t.st.a_yr1(s), t.st.a_dj1(s), t.st.a_yr2(s), t.st.a_dj2(s)}});
  start = clock_type::now();
  std::vector<float> reference;
  for (const period_request& r : requests) reference.push_back(period_sum(cube, r.x, r.y, r.when));
  const double ref_time = seconds_since(start);
  const std::vector<float> walked = period_sums(cube, requests);
  std::size_t differ = 0;
  for (std::size_t k = 0; k < requests.size(); ++k)
    if (std::bit_cast<std::uint32_t>(walked[k]) != std::bit_cast<std::uint32_t>(reference[k])) ++differ;
  std::fprintf(stderr,
               "reference sums station by station, %d stations: %.2f s (%.1f s scaled to %d stations); "
               "%zu of %zu sums differ from the cube walk\n",
               n_ref, ref_time, ref_time * t.st.nb_aws / std::max(n_ref, 1), t.st.nb_aws, differ, requests.size());
  std::fprintf(stderr, "peak RSS %.3f GB\n", peak_rss_gb());
  return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "touch") == 0) return touch(std::strcmp(argv[2], "plain") != 0);
  if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
    write_smb_file(argv[2]);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "run") == 0)
    return run(argv[2], argc >= 4 ? std::atoi(argv[3]) : 200,
               argc >= 5 ? static_cast<unsigned>(std::max(1, std::atoi(argv[4]))) : default_thread_count());
  std::fprintf(stderr,
               "usage: bench_cube touch huge|plain\n       bench_cube write SMB_FILE\n"
               "       bench_cube run SMB_FILE [REFERENCE_STATIONS [THREADS]]\n");
  return 2;
}
