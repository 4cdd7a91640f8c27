// The two 11-km grids of the inputs, both polar stereographic like Bedmap2.
//
// Model grid (the constants and monthly files): 498 x 386 pixels, first
// index along projected x, pixel centres at +-5.5 km, +-16.5 km, ... so that
// none falls on the pole.
//
// Mask grid (the mask file): 386 x 498 pixels on its own projection turned
// by 90 degrees (central meridian 90 E): its x is the projected -y and its
// y the projected x. Its pixel centres lie on multiples of 11 km, so one of
// them, (193, 249), is the pole itself.
#pragma once

#include "full_size.hpp"
#include "polar_stereo.hpp"

namespace make_inputs {

constexpr double grid_spacing_km = 11.0;

constexpr int model_nx = obsmatch::full_size::model_ni;
constexpr int model_ny = obsmatch::full_size::model_nj;
constexpr int mask_nx = obsmatch::full_size::mask_ni;
constexpr int mask_ny = obsmatch::full_size::mask_nj;

// The model grid is centred on the pole; the mask grid's pixel on the pole.
constexpr double model_middle_i = obsmatch::full_size::middle_index(model_nx);
constexpr double model_middle_j = obsmatch::full_size::middle_index(model_ny);
constexpr int mask_pole_r = mask_nx / 2;
constexpr int mask_pole_c = mask_ny / 2;

// Own coordinates (km) of the grids' pixels, 1-based indices.
inline double model_x_km(int i) { return (i - model_middle_i) * grid_spacing_km; }
inline double model_y_km(int j) { return (j - model_middle_j) * grid_spacing_km; }
inline double mask_x_km(int r) { return (r - mask_pole_r) * grid_spacing_km; }
inline double mask_y_km(int c) { return (c - mask_pole_c) * grid_spacing_km; }

// Projected (EPSG:3031) position of a pixel.
inline xy_km model_pixel(int i, int j) { return {model_x_km(i), model_y_km(j)}; }
inline xy_km mask_pixel(int r, int c) { return {mask_y_km(c), -mask_x_km(r)}; }

// Fractional mask-grid indices of a projected position.
inline double mask_r_of(const xy_km& p) { return mask_pole_r - p.y / grid_spacing_km; }
inline double mask_c_of(const xy_km& p) { return mask_pole_c + p.x / grid_spacing_km; }

}  // namespace make_inputs
