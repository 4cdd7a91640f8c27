// Pieces shared by the text output files of the run: their names and the
// integer columns that hold a truncated real.
#pragma once

#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "padded_text.hpp"

namespace obsmatch {

// prefix + dom + ending, with nothing between them; files go to the
// current directory.
inline std::string output_file_name(std::string_view prefix, const padded_text& dom, std::string_view ending) {
  std::string name(prefix);
  name += dom.view();
  name += ending;
  return name;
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
