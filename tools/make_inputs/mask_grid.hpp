// "Tavrek_mask.nc": longitude, latitude and the land mask "GLM" of the mask
// grid (386 x 498, see grids.hpp).
//
// GLM: 1 grounded ice, 2 ice shelf, 0 ocean. Longitudes west of 90 W are
// stored as longitude + 360 (180..270), as some mask files do.
#pragma once

#include <string>

#include "field_2d.hpp"
#include "ice_sheet.hpp"

namespace make_inputs {

constexpr float glm_ocean = 0.0f;
constexpr float glm_grounded = 1.0f;
constexpr float glm_shelf = 2.0f;

// The fields as stored in the file, first index the grid's x (386).
struct mask_grid {
  field_2d lon;  // degrees east, partly 180..270
  field_2d lat;  // degrees north
  field_2d glm;
};

mask_grid build_mask_grid(const ice_sheet& sheet);

// Classic format: dimensions y (498) and x (386) with coordinate variables
// in km, and LON, LAT, GLM on (y, x).
void write_mask_file(const std::string& path, const mask_grid& grid);

}  // namespace make_inputs
