// The fixed-column layouts of the run's text output files and of the
// per-station progress line on standard output, each named once: the
// writers render their records by them, and the end-to-end test reads the
// files' columns by them (so this header needs nothing but the layout type).
#pragma once

#include <array>

#include "fixed_record.hpp"

namespace obsmatch::layout {

using col = fixed_column;

// QALdata_<dom>.dat1, the name list: the station name without its trailing
// blanks, cut to its first 40 characters.
inline constexpr std::array name_list{col::text("name", 40)};

// QALdata_<dom>.dat2, the pair list: the station number, its observed and
// model values and the constant 1.0.
inline constexpr std::array pair_list{col::integer("number", 5), col::real("obs", 8, 3), col::real("mod", 8, 3),
                                      col::real("one", 8, 3)};

// QALdata_<dom>.jnl, the plotting journal: a label command at the station's
// model-grid position (x, y truncated toward zero), then the label's
// centring, angle and size (the constants -1.0, 0.0 and 0.1) and its text.
inline constexpr std::array journal{col::literal("label "),  col::integer("x", 6),     col::literal(","),
                                    col::integer("y", 6),    col::literal(","),        col::real("centring", 4, 1),
                                    col::literal(","),       col::real("angle", 4, 1), col::literal(","),
                                    col::real("size", 4, 1), col::literal(","),        col::literal("\"@P1x\"")};

// Obsbin_<dom><bin>, the station elevation-bin files: the station number,
// its observed and model values and its elevation (m).
inline constexpr std::array station_bin{col::integer("number", 5), col::real("obs", 10, 3), col::real("mod", 10, 3),
                                        col::real("sh", 10, 3)};

// QALdata_<dom>.dat3, the pixel file: the pixel number, r and c, the mean
// observed and model values, the constant 1.0, the station count and the
// pixel's longitude and latitude (radians).
inline constexpr std::array pixel_list{col::integer("number", 5), col::integer("r", 4),   col::integer("c", 4),
                                       col::real("obs", 8, 3),    col::real("mod", 8, 3), col::real("one", 8, 3),
                                       col::real("count", 8, 3),  col::real("lon", 8, 3), col::real("lat", 8, 3)};

// QALbias_<dom>2.dat, the bias-pair file: the mean bias and observed value,
// the station count and the pixel's s_x1 and s_y1, each truncated.
inline constexpr std::array bias_pairs{col::real("bias", 8, 3), col::real("obs", 8, 3), col::integer("count", 4),
                                       col::integer("x1", 6), col::integer("y1", 6)};

// Pixbin_<dom><bin>, the pixel elevation-bin files: the pixel number (as in
// the pixel file), the mean observed and model values, the integer 1, the
// station count truncated and the mean elevation (m).
inline constexpr std::array pixel_bin{col::integer("number", 5), col::real("obs", 8, 3),   col::real("mod", 8, 3),
                                      col::integer("one", 1),    col::integer("count", 3), col::real("sh", 10, 3)};

// bias_<dom>.dat and nbobs_<dom>.dat: one value of the grid per record.
inline constexpr std::array grid_value{col::real("value", 8, 2)};

// The progress line of the model values, one per station: the station
// number and name, its first neighbour (the number 1, its pixel and
// distance), the days summed, the station's elevation, the model's
// elevation at that pixel, and the observed and model values.
inline constexpr std::array progress_line{
    col::integer("station", 4),  col::text("name", 20),    col::integer("neighbour", 2), col::integer("i_pix", 6),
    col::integer("j_pix", 6),    col::integer("ndays", 6), col::real("d_pix", 8, 2),     col::real("sh", 8, 2),
    col::real("model_sh", 8, 2), col::real("obs", 8, 2),   col::real("mod", 8, 2)};

}  // namespace obsmatch::layout
