// Small tables and a small Bedmap2 neighbourhood for the tests of the
// station reader and the steps after it.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include "small_tables.hpp"
#include "tables.hpp"

namespace obsmatch::testing_support {

// The Bedmap2 grid of the reader's tests: a 21 x 21 neighbourhood.
inline constexpr int neighbourhood_n = 21;

// A 21 x 21 neighbourhood laid out as Bedmap2 is: b_x(c) = spacing (c - 11)
// km, so that (x + 10.5) truncated is the centre column; b_sh(c, r) =
// 100 c + r; every mask 2. A station at the pole lands on pixel (11, 11).
inline void fill_neighbourhood(bedmap_grids& bm, float spacing_km = 1.0f) {
  const int n = bm.b_sh.ni();
  for (int k = 1; k <= n; ++k) {
    bm.b_x[static_cast<std::size_t>(k - 1)] = spacing_km * static_cast<float>(k - (n + 1) / 2);
    bm.b_y[static_cast<std::size_t>(k - 1)] = spacing_km * static_cast<float>(k - (n + 1) / 2);
  }
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) {
      bm.b_sh(c, r) = static_cast<float>(100 * c + r);
      bm.b_mask(c, r) = 2.0f;
    }
}

// One line per valid station: number and name | lat lon sh obs (as held) |
// yr1 mm1 dd1 yr2 mm2 dd2 | class.
inline std::string dump_stations(const obsmatch_tables& t) {
  std::string out;
  const station_table& st = t.st;
  for (int i = 1; i <= st.nb_aws; ++i) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d %s|%g %g %g %g|%d %d %d %d %d %d|%d\n", t.rd.num(i),
                  std::string(st.a_name(i).trimmed()).c_str(), st.a_lat(i), st.a_lon(i), st.a_sh(i), st.a_obs(i),
                  st.a_yr1(i), st.a_mm1(i), st.a_dd1(i), st.a_yr2(i), st.a_mm2(i), st.a_dd2(i), st.shelf_flag(i));
    out += buf;
  }
  return out;
}

inline void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace obsmatch::testing_support
