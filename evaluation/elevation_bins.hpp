// The six elevation bins of the station and pixel bin files: the shelf
// class first, then five bins of elevation (m) with inclusive lower and
// exclusive upper bounds: below 1200, 1200-2200, 2200-2800, 2800-3400,
// 3400 and above. An elevation that is not a number falls in no bin.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "output_files.hpp"
#include "padded_text.hpp"
#include "text_file.hpp"

namespace obsmatch {

enum class elevation_bin { shelf, below_1200, below_2200, below_2800, below_3400, top };
inline constexpr int elevation_bin_count = 6;
static_assert(output_files::bin_endings.size() == elevation_bin_count, "one file name ending per bin");

// Bounds between the elevation bins (m): bound k is the exclusive upper
// bound of elevation bin k and the inclusive lower bound of bin k + 1.
inline constexpr std::array<float, 4> elevation_bounds_m{1200.0f, 2200.0f, 2800.0f, 3400.0f};

// The bin of a station or a pixel: the shelf bin when `shelf`, otherwise by
// its elevation; no bin for an elevation that is not a number.
std::optional<elevation_bin> bin_of(bool shelf, float elevation_m);

// The six bin files prefix + dom + the bins' endings (output_files.hpp),
// created (replacing) in bin order.
using elevation_bin_files = std::array<std::unique_ptr<text_file>, elevation_bin_count>;
elevation_bin_files create_bin_files(std::string_view prefix, const padded_text& dom);

// The file of a bin.
inline text_file& file_of(elevation_bin_files& files, elevation_bin b) { return *files[static_cast<int>(b)]; }

}  // namespace obsmatch
