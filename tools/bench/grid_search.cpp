// Times the three station searches (mask grid, statistics grid, model
// grid) at full size on synthetic polar stereographic grids built in
// memory, by the plain scan and by the fast path, and checks that both
// give every station the same pixels and distances.
//
//   bench_grid_search [stations] [--fast-only]
//
// Stations default to the table's capacity (7136). The run's processor
// modes (flush-to-zero, denormals-are-zero) are set first, as in a run.

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "angles.hpp"
#include "flush_to_zero.hpp"
#include "mask_selection.hpp"
#include "model_grid.hpp"
#include "polar_grids.hpp"
#include "stat_grid.hpp"
#include "tables.hpp"

namespace {

using namespace obsmatch;

// The mask and statistics grids are both filled at the 10-km spacing and share one land test. The
// model grid uses 11 km, so its pixels never line up with theirs.
constexpr double mask_spacing_km = 10.0;
constexpr double model_spacing_km = 11.0;

// A continent with a ragged coast: inside when rho < 2000 + 250 sin(3 theta)
// + 120 cos(7 theta) km.
bool on_continent(double x, double y) {
  // The angle is measured from the +y axis, since it is atan2(x, y). The coast radius stays within
  // 2000 ± 370 km, so the ±2400 km sampling square below holds the whole continent.
  const double theta = std::atan2(x, y);
  return std::hypot(x, y) < 2000.0 + 250.0 * std::sin(3.0 * theta) + 120.0 * std::cos(7.0 * theta);
}

void fill_tables(obsmatch_tables& t, int stations) {
  using namespace polar_grids;
  const table_extents& e = t.extents;
  // Mask file grid, read twice: mask grid and statistics grid.
  fill_polar_grid(t.mk.m_lon_10km, t.mk.m_lat_10km, mask_spacing_km);
  fill_polar_grid(t.sg.s_lon, t.sg.s_lat, mask_spacing_km);
  for (int c = 1; c <= e.mask_nj; ++c)
    for (int r = 1; r <= e.mask_ni; ++r) {
      const bool land = on_continent(plane_x(r, e.mask_ni, mask_spacing_km), plane_y(c, e.mask_nj, mask_spacing_km));
      // Land is 1, except that pixels whose index sum is a multiple of 17 get 2: (10, 7) gives 2
      // and (10, 8) gives 1. Ocean is 0. All three masks get the same value, so the mask and
      // statistics searches see one coastline.
      const float glm = land ? ((r + c) % 17 == 0 ? 2.0f : 1.0f) : 0.0f;
      t.mk.m_glm_10km(r, c) = t.mk.m_glm2_10km(r, c) = t.sg.s_glm(r, c) = glm;
    }
  // Model constants.
  fill_polar_grid(t.mg.m_lon, t.mg.m_lat, model_spacing_km);
  for (int y = 1; y <= e.model_nj; ++y)
    for (int x = 1; x <= e.model_ni; ++x) {
      const bool land = on_continent(plane_x(x, e.model_ni, model_spacing_km), plane_y(y, e.model_nj, model_spacing_km));
      t.mg.m_sol(x, y) = land ? 1.0f : 0.0f;
      // Land ice is 95, or 101 where x * y is a multiple of 23: (23, 1) gives 101 and (2, 3) gives
      // 95.
      t.mg.m_ice(x, y) = land ? ((x * y) % 23 == 0 ? 101.0f : 95.0f) : 0.0f;
      t.mg.m_sh(x, y) = 20000.0f;
    }
  // These vectors are 0-based while the loops are 1-based, so model column x goes to slot x - 1.
  // They hold the same plane coordinates the land test used.
  for (int x = 1; x <= e.model_ni; ++x) t.mf.mx_tmp[static_cast<std::size_t>(x - 1)] = static_cast<float>(plane_x(x, e.model_ni, model_spacing_km));
  for (int y = 1; y <= e.model_nj; ++y) t.mf.my_tmp[static_cast<std::size_t>(y - 1)] = static_cast<float>(plane_y(y, e.model_nj, model_spacing_km));

  // Stations on the continent; one in ten on a mask pixel's position.
  std::mt19937 rng(20240611);
  // Each draw is rejected and redrawn until it lands on the continent. s only advances on a hit,
  // so exactly `stations` stations are placed, and a count of 0 places none.
  std::uniform_real_distribution<double> u(-2400.0, 2400.0);
  int s = 0;
  while (s < stations) {
    const double x = u(rng), y = u(rng);
    if (!on_continent(x, y)) continue;
    ++s;
    float lon, lat;
    plane_to_degrees(x, y, lon, lat);
    // Every tenth station (s = 10, 20, ...) is moved onto the exact lon/lat of a random mask
    // pixel. Its extra rng draws shift the random sequence for all later stations.
    if (s % 10 == 0) {
      const int r = 1 + static_cast<int>(rng() % static_cast<unsigned>(e.mask_ni));
      const int c = 1 + static_cast<int>(rng() % static_cast<unsigned>(e.mask_nj));
      lon = t.mk.m_lon_10km(r, c);
      lat = t.mk.m_lat_10km(r, c);
    }
    t.st.a_name(s) = "station " + std::to_string(s);
    // Longitude is brought into range before conversion. Both angles are stored in radians.
    t.st.a_lon(s) = to_radians(longitude_in_range(lon));
    t.st.a_lat(s) = to_radians(lat);
  }
  t.st.nb_aws = stations;

  // The derivations run only after all grids and stations are in place.
  derive_mask_grid(t.mk);
  derive_stat_grid(t.sg);
  derive_model_grid(t.mg, t.mf);
}

// What a search phase leaves per station: distance bits and indices.
using outcome = std::vector<std::uint64_t>;

// The distance's bit pattern goes in the high 32 bits, i in bits 16 to 31 and j in the low 16. For
// d = 1.0f, i = 3, j = 5 the word is 0x3F80000000030005. The fields stay apart only while both
// indices fit in 16 bits.
std::uint64_t pack(float d, int i, int j) {
  return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(d)) << 32) ^
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 16) ^ static_cast<std::uint32_t>(j);
}

// Only neighbour slot 1 is compared for the mask search.
outcome mask_outcome(const obsmatch_tables& t) {
  outcome o;
  for (int s = 1; s <= t.st.nb_aws; ++s) o.push_back(pack(t.st.d_pix(1, s), t.st.i_pix(1, s), t.st.j_pix(1, s)));
  return o;
}

outcome stat_outcome(const obsmatch_tables& t) {
  outcome o;
  for (int s = 1; s <= t.st.nb_aws; ++s) o.push_back(pack(t.st.d_stat(s), t.st.i_stat(s), t.st.j_stat(s)));
  return o;
}

// Four words per station in station order, so the vector has 4 * nb_aws entries.
outcome model_outcome(const obsmatch_tables& t) {
  outcome o;
  for (int s = 1; s <= t.st.nb_aws; ++s)
    for (int n = 1; n <= neighbours; ++n) o.push_back(pack(t.st.d_pix(n, s), t.st.i_pix(n, s), t.st.j_pix(n, s)));
  return o;
}

double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Captureless lambdas convert to the search pointer, so one table drives all three phases.
struct phase {
  const char* name;
  void (*search)(obsmatch_tables&, search_path);
  outcome (*result)(const obsmatch_tables&);
};

}  // namespace

int main(int argc, char** argv) {
  // Any argument other than the flag sets the count, and the last one wins. Text that is not a
  // number reads as 0 stations.
  int stations = table_extents{}.stations;
  bool fast_only = false;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--fast-only") == 0)
      fast_only = true;
    else
      stations = std::atoi(argv[k]);
  }
  set_flush_to_zero_modes();

  table_extents e;
  // A one-pixel Bedmap grid keeps the tables small.
  e.bedmap_n = 1;  // not searched here
  obsmatch_tables t(e);
  // A negative count or one above capacity falls back to capacity: 9000 becomes e.stations.
  if (stations < 0 || stations > e.stations) stations = e.stations;
  fill_tables(t, stations);
  std::printf("stations %d; mask/statistics grid %d x %d, model grid %d x %d\n", stations, e.mask_ni, e.mask_nj,
              e.model_ni, e.model_nj);

  const phase phases[] = {
      {"mask grid (slot 1)", [](obsmatch_tables& t, search_path p) { search_mask_grid(t.st, t.mk, p); }, mask_outcome},
      {"statistics grid", [](obsmatch_tables& t, search_path p) { search_stat_grid(t.st, t.sg, p); }, stat_outcome},
      {"model grid (4 neighbours)", [](obsmatch_tables& t, search_path p) { search_model_grid(t.st, t.mg, p); },
       model_outcome},
  };
  int disagreements = 0;
  // Both paths run on the same tables. The plain results are read out before the fast search
  // overwrites them.
  for (const phase& p : phases) {
    double plain_s = 0.0;
    outcome reference;
    // With --fast-only the reference stays empty, so no slot is compared and the exit status is 0.
    if (!fast_only) {
      plain_s = seconds([&] { p.search(t, search_path::plain); });
      reference = p.result(t);
    }
    const double fast_s = seconds([&] { p.search(t, search_path::fast); });
    const outcome fast = p.result(t);
    std::size_t differ = 0;
    for (std::size_t k = 0; k < reference.size(); ++k) differ += reference[k] != fast[k];
    disagreements += static_cast<int>(differ);
    if (fast_only)
      std::printf("%-26s fast %8.3f s\n", p.name, fast_s);
    else
      std::printf("%-26s plain %8.3f s   fast %8.3f s   x%.0f   differing slots %zu of %zu\n", p.name, plain_s,
                  fast_s, plain_s / fast_s, differ, reference.size());
  }
  // The exit status is 1 if any slot differed in any phase.
  return disagreements == 0 ? 0 : 1;
}
