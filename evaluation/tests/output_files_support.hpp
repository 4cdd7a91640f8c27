// Running an output phase in a scratch directory and reading back what it
// wrote. The phases write into the current directory, so they run in a
// child process that changes into the scratch directory first.
#pragma once

#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "small_tables.hpp"
#include "tables.hpp"
#include "text_lines.hpp"

namespace obsmatch::testing {

inline child_result run_in_dir(const std::string& dir, const std::function<void()>& body) {
  return run_in_child([&] {
    if (chdir(dir.c_str()) != 0) std::_Exit(126);
    body();
  });
}

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

// A station of a test: its values and its statistics pixel (r, c).
struct station {
  const char* name;
  float obs, mod, sh;
  int shelf;
  int r, c;
  float xx, yy;
};

// Tables with room for 12 stations and a 3 x 2 statistics grid, holding
// `stations` as stations 1..n.
inline obsmatch_tables tables_with_stations(const std::vector<station>& stations) {
  obsmatch_tables t(small_extents{.stations = 12, .model_ni = 2, .model_nj = 2, .mask_ni = 3, .mask_nj = 2});
  t.st.nb_aws = static_cast<int>(stations.size());
  for (int i = 1; i <= t.st.nb_aws; ++i) {
    const station& s = stations[static_cast<std::size_t>(i - 1)];
    t.st.a_name(i) = s.name;
    t.st.a_obs(i) = s.obs;
    t.st.a_mod(i) = s.mod;
    t.st.a_sh(i) = s.sh;
    t.st.shelf_flag(i) = s.shelf;
    t.st.i_stat(i) = s.r;
    t.st.j_stat(i) = s.c;
    t.mf.a_xx(i) = s.xx;
    t.mf.a_yy(i) = s.yy;
  }
  return t;
}

}  // namespace obsmatch::testing
