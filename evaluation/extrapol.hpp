// Inverse-distance interpolation of a model-grid field to the stations,
// over each station's four model neighbours.
#pragma once

#include "field_2d.hpp"
#include "tables.hpp"

namespace obsmatch {

// Floor of a neighbour's distance (km, single precision) before its weight
// is taken: a neighbour at distance 0 weighs 1.0E7.
inline constexpr float weight_distance_floor_km = 1.0e-7f;
// Floor of the sum of the four weights (double precision).
inline constexpr double weight_sum_floor = 1.0e-7;

// 1 / max(1.0E-7, d): the floor in single precision, the division in double.
inline double inverse_distance_weight(float d) {
  return 1.0 / static_cast<double>(d > weight_distance_floor_km ? d : weight_distance_floor_km);
}

// sum(values[n] * w_n) / max(weight_floor, sum(w_n)) over the four
// neighbours of station s, w_n the weight of d_pix(n, s): both sums in
// double precision in neighbour order, the result rounded to single
// precision.
float inverse_distance_mean(const float (&values)[neighbours], const station_table& st, int s, double weight_floor);

// OUT(s) = sum(F(neighbour n) * w_n) / max(1.0E-7, sum(w_n)) for
// s = 1..nb_aws, summed in double precision in neighbour order, rounded to
// single precision; OUT is 0 in every other slot.
void extrapol(const station_table& st, const field_2d& F, station_array<float>& OUT);

}  // namespace obsmatch
