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
#include "tables.hpp"

namespace obsmatch::testing {

inline child_result run_in_dir(const std::string& dir, const std::function<void()>& body) {
  return run_in_child([&] {
    if (chdir(dir.c_str()) != 0) std::_Exit(126);
    body();
  });
}

// The lines of a text file, without line ends; an empty list when the file
// is missing (see file_exists).
inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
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
inline obsmatch_tables small_tables(const std::vector<station>& stations) {
  table_extents e;
  e.stations = 12;
  e.model_ni = 2;
  e.model_nj = 2;
  e.mask_ni = 3;
  e.mask_nj = 2;
  e.bedmap_n = 1;
  obsmatch_tables t(e);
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
