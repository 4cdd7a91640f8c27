// The model's 11-km grid (498 x 386, see grids.hpp): the constant fields of
// "HIRcst_AN11km_498x386.cdf" and the climate behind "HIR011_SMB.nc".
//
// Each pixel is sampled at 3 x 3 points:
//   SOL     1 where any sample holds ice (grounded or shelf), else 0;
//   ICE     percentage of ice samples (0, 11.1, ..., 100); 255 on the grid's
//           outer frame and 101..150 on a few partly ice-covered coastal
//           pixels: codes that are no percentage;
//   GROUND  fraction of grounded samples;
//   SH      mean surface height of the samples (ocean 0), times 10.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "field_2d.hpp"
#include "ice_sheet.hpp"

namespace make_inputs {

struct model_grid {
  field_2d lon, lat;  // degrees
  field_2d sol, ice, ground;
  field_2d sh10;      // surface height in m, times 10
  std::vector<float> xx, yy;  // projected km of the first and second index
  // Climate of each pixel, mean over its ice samples (0 without ice):
  field_2d accumulation;  // mm w.e. per year
  field_2d melt;          // peak summer melt, mm w.e. per year
};

model_grid build_model_grid(const ice_sheet& sheet, std::uint64_t seed);

// Classic format: dimensions y (386) and x (498) with coordinate variables
// in km; XX on x, YY on y; LON, LAT, SOL, SH, ICE, GROUND on (y, x).
void write_constants_file(const std::string& path, const model_grid& grid);

}  // namespace make_inputs
