// "bedmap2.nc": surface height and ice mask on 6667 x 6667 pixels of 1 km.
//
// Pixel (c, r), first index c along projected x, sits at
// x = c - 3334 km, y = r - 3334 km (the "x" and "y" variables): the grid is
// centred on the pole (full_size.hpp). Heights are
// whole metres, -9999 over the ocean. Mask values as in Bedmap2:
//   0 grounded ice, 1 ice shelf, -9999 ocean, -1 no ice data (grounded, with
//   a valid height).
#pragma once

#include <string>

#include "full_size.hpp"
#include "ice_sheet.hpp"

namespace make_inputs {

constexpr int bedmap_size = obsmatch::full_size::bedmap_n;
constexpr float bedmap_missing_height = -9999.0f;
constexpr float mask_no_data = -1.0f;
constexpr float mask_ocean = -9999.0f;
constexpr float mask_shelf = 1.0f;
constexpr float mask_grounded = 0.0f;

// Coordinate (km) of 1-based pixel index `index`, along either axis.
inline float bedmap_km(int index) {
  return static_cast<float>(index - obsmatch::full_size::middle_index(bedmap_size));
}

struct bedmap_value {
  float height;
  float mask;
};

// The values of pixel (c, r), as written into the file.
bedmap_value bedmap_pixel(const ice_sheet& sheet, int c, int r);

// The grids as the file holds them, pixel by pixel, for the program's
// Bedmap2 search (bedmap_window_search.hpp).
class bedmap_file_view {
public:
  explicit bedmap_file_view(const ice_sheet& sheet) : sheet_(sheet) {}
  int ni() const { return bedmap_size; }
  int nj() const { return bedmap_size; }
  float x_km(int c) const { return bedmap_km(c); }
  float y_km(int r) const { return bedmap_km(r); }
  float mask(int c, int r) const { return bedmap_pixel(sheet_, c, r).mask; }

private:
  const ice_sheet& sheet_;
};

// Writes the file as netCDF-4, deflate level 1 with shuffle, in chunks of
// full rows; computes the rows in parallel, block by block.
void write_bedmap(const std::string& path, const ice_sheet& sheet);

}  // namespace make_inputs
