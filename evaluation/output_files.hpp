// Pieces shared by the text output files of the run: their names and the
// integer columns that hold a truncated real.
#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "padded_text.hpp"

namespace obsmatch {

// The output files of a run, all written to the current directory. Each
// name is a prefix, the tag dom ("h") and an ending (output_file_name);
// only the run log has a fixed name.
namespace output_files {

struct name_parts {
  std::string_view prefix;
  std::string_view ending;
};

// Station files (write_station_files).
inline constexpr name_parts name_list{"QALdata_", ".dat1"};
inline constexpr name_parts pair_list{"QALdata_", ".dat2"};
inline constexpr name_parts journal{"QALdata_", ".jnl"};  // the plotting journal
// Pixel files (write_pixel_files).
inline constexpr name_parts pixel_list{"QALdata_", ".dat3"};
inline constexpr name_parts bias_pairs{"QALbias_", "2.dat"};
inline constexpr name_parts bias_grid{"bias_", ".dat"};   // s_bias of every pixel
inline constexpr name_parts count_grid{"nbobs_", ".dat"};  // s_nobs of every pixel
// The elevation-bin files: the station files' and the pixel files' prefix,
// and one ending per bin, in the order of elevation_bin (elevation_bins.hpp).
inline constexpr std::string_view station_bins_prefix = "Obsbin_";
inline constexpr std::string_view pixel_bins_prefix = "Pixbin_";
inline constexpr std::array<std::string_view, 6> bin_endings{"shelf.dat", "1200.dat", "2200.dat",
                                                             "2800.dat",  "3400.dat", "top.dat"};
// The run log, opened by read_obs and closed by write_pixel_files.
inline constexpr const char* run_log = "nbsta.dat";

}  // namespace output_files

// prefix + dom + ending, with nothing between them.
inline std::string output_file_name(std::string_view prefix, const padded_text& dom, std::string_view ending) {
  std::string name(prefix);
  name += dom.view();
  name += ending;
  return name;
}
inline std::string output_file_name(const output_files::name_parts& parts, const padded_text& dom) {
  return output_file_name(parts.prefix, dom, parts.ending);
}

// Magnitudes below this truncate into a long long (2^63 is about 9.22e18).
inline constexpr float column_integer_bound = 9.2e18f;

// A real truncated toward zero for an integer column. A value beyond the
// integers (or not a number) gives LLONG_MIN, which no column holds, so
// the column fills with asterisks instead of taking an undefined value.
inline long long truncated_for_column(float v) {
  if (!(std::fabs(v) < column_integer_bound)) return LLONG_MIN;
  return static_cast<long long>(v);
}

}  // namespace obsmatch
