#include "grid_search.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "angles.hpp"
#include "distance.hpp"
#include "grid_fixture.hpp"
#include "polar_grids.hpp"

namespace obsmatch {
namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

// Coordinates (radians) and candidate fields of a small grid; every pixel
// a candidate until a test says otherwise.
struct test_grid {
  test_grid(int ni, int nj) : lon(ni, nj), lat(ni, nj), gate(ni, nj, 1.0f), mask(ni, nj, 1.0f) {}
  search_grid view() const { return {lon, lat, gate, mask}; }
  void only(const std::vector<std::pair<int, int>>& pixels) {
    gate.fill(0.0f);
    for (auto [i, j] : pixels) gate(i, j) = 1.0f;
  }
  field_2d lon, lat, gate, mask;
};

struct hit {
  float d = start_distance_km;
  int i = 0;
  int j = 0;
  search_slot slot() { return {d, i, j}; }
};

hit nearest(const search_grid& g, station_position p, search_path path) {
  hit h;
  nearest_search(g, path).find(p, h.slot());
  return h;
}

// A small lat/lon grid whose distances from pixel (1, 1) grow with both
// indices: lat = -1.2 + 0.002 (i - 1), lon = 0.3 + 0.002 (j - 1).
test_grid rising_grid(int ni, int nj) {
  test_grid g(ni, nj);
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      g.lat(i, j) = -1.2f + 0.002f * static_cast<float>(i - 1);
      g.lon(i, j) = 0.3f + 0.002f * static_cast<float>(j - 1);
    }
  return g;
}

TEST(GridSearch, OfEqualDistancesTheSmallerFirstThenSecondIndexWins) {
  const station_position station{0.1f, -1.2f};
  struct tie_case {
    const char* what;
    std::vector<std::pair<int, int>> close;  // pixels at the same distance
    int i, j;
  };
  const tie_case cases[] = {
      {"first index decides", {{3, 1}, {2, 4}, {4, 1}}, 2, 4},
      {"then the second index", {{3, 4}, {3, 2}, {4, 1}}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_grid g(4, 4);
    g.lat.fill(-1.0f);  // everything else about 1274 km away
    g.lon.fill(0.1f);
    for (auto [i, j] : c.close) g.lat(i, j) = -1.2001f;
    for (search_path path : {search_path::plain, search_path::fast}) {
      const hit h = nearest(g.view(), station, path);
      EXPECT_EQ(h.i, c.i);
      EXPECT_EQ(h.j, c.j);
    }
  }
  // Mirror positions east and west of the station: an exact tie by symmetry.
  test_grid g(4, 4);
  g.lat.fill(-1.0f);
  g.lat(3, 1) = g.lat(2, 3) = -1.2f;
  g.lon(3, 1) = -0.001f;
  g.lon(2, 3) = 0.001f;
  ASSERT_EQ(distance(g.lon(3, 1), -1.2f, 0.0f, -1.2f), distance(g.lon(2, 3), -1.2f, 0.0f, -1.2f));
  for (search_path path : {search_path::plain, search_path::fast}) {
    const hit h = nearest(g.view(), {0.0f, -1.2f}, path);
    EXPECT_EQ(std::make_pair(h.i, h.j), std::make_pair(2, 3));
  }
}

TEST(GridSearch, NaNNeverWins) {
  test_grid g = rising_grid(5, 5);
  g.lat(1, 1) = nan;  // the station's own position, but not a number
  for (search_path path : {search_path::plain, search_path::fast}) {
    const hit h = nearest(g.view(), {0.3f, -1.2f}, path);
    EXPECT_EQ(std::make_pair(h.i, h.j), std::make_pair(1, 2));
    const hit none = nearest(g.view(), {nan, -1.2f}, path);
    EXPECT_EQ(std::make_pair(none.i, none.j), std::make_pair(0, 0));
    EXPECT_EQ(none.d, start_distance_km);
  }
}

TEST(GridSearch, WindowAroundThePreviousNeighbour) {
  // The station sits on pixel (1, 1) of a 9 x 9 grid.
  const station_position station{0.3f, -1.2f};
  struct window_case {
    const char* what;
    int i0, j0;
    std::vector<std::pair<int, int>> candidates;
    int i, j;  // 0, 0: nothing accepted
  };
  const window_case cases[] = {
      {"clipped at the corner: (7, 1) is nearer but outside", 1, 1, {{1, 1}, {7, 1}, {6, 6}}, 6, 6},
      {"nothing inside the clipped window", 1, 1, {{1, 1}, {7, 7}, {1, 7}}, 0, 0},
      {"a nearer pixel than neighbour n-1 is skipped", 3, 3, {{2, 2}, {3, 3}, {4, 4}}, 4, 4},
      {"neighbour n-1 itself is excluded", 3, 3, {{3, 3}}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_grid g = rising_grid(9, 9);
    g.only(c.candidates);
    const float d_prev = distance(g.lon(c.i0, c.j0), g.lat(c.i0, c.j0), station.lon, station.lat);
    hit h;
    scan_window(g.view(), station, c.i0, c.j0, d_prev, h.slot());
    EXPECT_EQ(std::make_pair(h.i, h.j), std::make_pair(c.i, c.j));
    if (c.i == 0) {
      EXPECT_EQ(h.d, start_distance_km);
    }
  }
}

// ---- the fast path against the plain scan ------------------------------

struct station_case {
  station_position p;
  float start;
};

// Grids of several kinds, each with its candidate pattern.
enum class grid_kind { polar, polar_0_360, scattered, out_of_range };

test_grid make_grid(grid_kind kind, std::mt19937& rng) {
  constexpr int ni = 50, nj = 64;
  constexpr double spacing = 75.0;
  test_grid g(ni, nj);
  polar_grids::fill_polar_grid(g.lon, g.lat, spacing);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      if (kind == grid_kind::scattered) {
        g.lon(i, j) = -180.0f + 360.0f * u(rng);
        g.lat(i, j) = -90.0f + 90.0f * u(rng);
      }
      if (kind == grid_kind::polar_0_360 && g.lon(i, j) < 0.0f) g.lon(i, j) += 360.0f;
      const double rho = std::hypot(polar_grids::plane_x(i, ni, spacing), polar_grids::plane_y(j, nj, spacing));
      const float r = u(rng);
      g.gate(i, j) = (rho < 2000.0 || kind == grid_kind::scattered) && r > 0.25f ? (r > 0.9f ? 2.0f : 1.0f) : 0.999f;
      g.mask(i, j) = u(rng) > 0.02f ? 1.0f : 0.0f;
      g.lon(i, j) = to_radians(g.lon(i, j));
      g.lat(i, j) = to_radians(g.lat(i, j));
    }
  // Exact ties: pixels that repeat a neighbour's position.
  for (int k = 0; k < 40; ++k) {
    const int i = 1 + static_cast<int>(u(rng) * (ni - 1)), j = 1 + static_cast<int>(u(rng) * (nj - 1));
    g.lon(i + 1, j) = g.lon(i, j);
    g.lat(i + 1, j) = g.lat(i, j);
  }
  // Pixels that are not numbers.
  for (int k = 0; k < 10; ++k) g.lat(1 + static_cast<int>(u(rng) * ni), 1 + static_cast<int>(u(rng) * nj)) = nan;
  if (kind == grid_kind::out_of_range) {
    for (int k = 0; k < 30; ++k) {
      const int i = 1 + static_cast<int>(u(rng) * ni), j = 1 + static_cast<int>(u(rng) * nj);
      if (k % 2 == 0) g.lat(i, j) = -1.6f; else g.lon(i, j) = 9.0f;
    }
  }
  return g;
}

std::vector<station_case> make_stations(const test_grid& g, std::mt19937& rng) {
  std::vector<station_case> out;
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const int ni = g.lon.ni(), nj = g.lon.nj();
  auto pixel = [&] { return std::make_pair(1 + static_cast<int>(u(rng) * (ni - 1)), 1 + static_cast<int>(u(rng) * (nj - 1))); };
  for (int k = 0; k < 900; ++k) {  // anywhere over the grid and a little beyond
    float lon, lat;
    polar_grids::plane_to_degrees((u(rng) - 0.5) * 4400.0, (u(rng) - 0.5) * 5600.0, lon, lat);
    out.push_back({{to_radians(longitude_in_range(lon)), to_radians(lat)}, start_distance_km});
  }
  for (int k = 0; k < 150; ++k) {  // on a pixel
    auto [i, j] = pixel();
    out.push_back({{g.lon(i, j), g.lat(i, j)}, start_distance_km});
  }
  for (int k = 0; k < 150; ++k) {  // half way between two pixels
    auto [i, j] = pixel();
    out.push_back({{0.5f * (g.lon(i, j) + g.lon(i + 1, j)), 0.5f * (g.lat(i, j) + g.lat(i, j + 1))}, start_distance_km});
  }
  for (auto [i, j] : {std::pair{1, 1}, {ni, 1}, {1, nj}, {ni, nj}}) {  // corners, on and beyond
    out.push_back({{g.lon(i, j), g.lat(i, j)}, start_distance_km});
    out.push_back({{g.lon(i, j), g.lat(i, j) + 0.05f}, start_distance_km});
  }
  const float odd_starts[] = {20.0f, 1.0e-3f, 0.0f, 0.5f, nan, std::numeric_limits<float>::infinity(), 1.0e9f};
  for (float s : odd_starts) {
    auto [i, j] = pixel();
    out.push_back({{g.lon(i, j) + 1.0e-4f, g.lat(i, j)}, s});
    out.push_back({{g.lon(i, j), g.lat(i, j)}, s});
  }
  const station_position odd[] = {
      {0.3f, 0.6f},  {-2.0f, 1.2f}, {nan, -1.2f},  {0.2f, nan},  {7.9f, -1.3f}, {8.5f, -1.3f},
      {12.0f, -1.3f}, {0.1f, -1.6f}, {0.0f, -1.5707963f}, {3.141592f, -1.5707f}, {-3.141592f, -1.2f},
  };
  for (const auto& p : odd) out.push_back({p, start_distance_km});
  return out;
}

void expect_same_results(std::uint32_t seed) {
  std::mt19937 rng(seed);
  for (grid_kind kind : {grid_kind::polar, grid_kind::polar_0_360, grid_kind::scattered, grid_kind::out_of_range}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const test_grid g = make_grid(kind, rng);
    const nearest_search plain(g.view(), search_path::plain);
    const nearest_search fast(g.view(), search_path::fast);
    int found = 0, compared = 0;
    for (const auto& st : make_stations(g, rng)) {
      hit a{st.start, -7, -9}, b{st.start, -7, -9};
      plain.find(st.p, a.slot());
      fast.find(st.p, b.slot());
      ++compared;
      found += a.i > 0;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(a.d), std::bit_cast<std::uint32_t>(b.d))
          << "station " << st.p.lon << " " << st.p.lat << " start " << st.start;
      ASSERT_EQ(std::make_pair(a.i, a.j), std::make_pair(b.i, b.j));
    }
    EXPECT_GT(found, compared / 2);  // the comparison is not vacuous
  }
}

// Two candidates at exactly the same distance in different tiles, east and
// west of the station; a third pixel, farther north, widens the cap of one
// tile so that its bound is the smaller one. Whichever tile gives the bound,
// the pixel met first in search order stays.
TEST(GridSearch, FastPathKeepsTheFirstOfATieAcrossTiles) {
  constexpr int n = 2 * nearest_index::tile_size + 8;
  const int late = 2 * nearest_index::tile_size + 3;  // in the last tile row and column
  struct tie_case {
    const char* what;
    std::pair<int, int> wide;  // the third pixel, in the tile of the first or the last tie
  };
  const tie_case cases[] = {
      {"the later tile bounds the search", {late + 1, late + 1}},
      {"the earlier tile bounds the search", {4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_grid g(n, n);
    g.lat.fill(-1.0f);
    g.lon.fill(0.1f);
    g.only({{3, 3}, {late, late}, c.wide});
    g.lon(3, 3) = -0.001f;
    g.lat(3, 3) = -1.2f;
    g.lon(late, late) = 0.001f;
    g.lat(late, late) = -1.2f;
    g.lon(c.wide.first, c.wide.second) = 0.001f;
    g.lat(c.wide.first, c.wide.second) = -1.15f;
    const station_position station{0.0f, -1.2f};
    ASSERT_EQ(distance(g.lon(3, 3), g.lat(3, 3), station.lon, station.lat),
              distance(g.lon(late, late), g.lat(late, late), station.lon, station.lat));
    for (search_path path : {search_path::plain, search_path::fast}) {
      const hit h = nearest(g.view(), station, path);
      EXPECT_EQ(std::make_pair(h.i, h.j), std::make_pair(3, 3));
    }
  }
}

TEST(GridSearch, FastPathGivesThePlainScansSlot) { expect_same_results(2024); }

TEST(GridSearch, FastPathGivesThePlainScansSlotUnderFlushToZero) {
  const testing::run_float_modes as_in_a_run;
  expect_same_results(77);
}

}  // namespace
}  // namespace obsmatch
