/*
 * Places a station or pixel in one of six elevation bins, the shelf flag overriding elevation, and
 * creates one output file per bin in the enum's order.
 */
#include "elevation_bins.hpp"

#include <string>

namespace obsmatch {

std::optional<elevation_bin> bin_of(bool shelf, float e) {
  if (shelf) return elevation_bin::shelf;
  const auto& b = elevation_bounds_m;
  // Each test stands on its own; every one of them fails for a NaN.
  if (e < b[0]) return elevation_bin::below_1200;
  if (e >= b[0] && e < b[1]) return elevation_bin::below_2200;
  if (e >= b[1] && e < b[2]) return elevation_bin::below_2800;
  if (e >= b[2] && e < b[3]) return elevation_bin::below_3400;
  if (e >= b[3]) return elevation_bin::top;
  // Reached only by a NaN elevation, since the five tests cover every other value, infinities
  // included.
  return std::nullopt;
}

elevation_bin_files create_bin_files(std::string_view prefix, const padded_text& dom) {
  elevation_bin_files files;
  for (int b = 0; b < elevation_bin_count; ++b)
    files[b] = std::make_unique<text_file>(output_file_name(prefix, dom, output_files::bin_endings[b]),
                                           text_file::disposition::replace);
  return files;
}

}  // namespace obsmatch
