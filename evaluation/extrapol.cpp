/*
 * Interpolates to stations by inverse distance: inverse_distance_mean weights four neighbour
 * values by their distances, and extrapol gathers those values from a model field.
 */
#include "extrapol.hpp"

#include <algorithm>

namespace obsmatch {

float inverse_distance_mean(const float (&values)[neighbours], const station_table& st, int s, double weight_floor) {
  double weighted = 0.0;
  double weights = 0.0;
  for (int n = 1; n <= neighbours; ++n) {
    const double w = inverse_distance_weight(st.d_pix(n, s));
    weighted += static_cast<double>(values[n - 1]) * w;
    weights += w;
  }
  // With all four neighbours at 1 km, each weight is 1 and the sum is 4, so the result is the
  // plain mean of the values.
  return static_cast<float>(weighted / std::max(weight_floor, weights));
}

void extrapol(const station_table& st, const field_2d& F, station_array<float>& OUT) {
  std::fill(OUT.all().begin(), OUT.all().end(), 0.0f);
  for (int s = 1; s <= st.nb_aws; ++s) {
    float values[neighbours];
    for (int n = 1; n <= neighbours; ++n) values[n - 1] = F(st.i_pix(n, s), st.j_pix(n, s));
    OUT(s) = inverse_distance_mean(values, st, s, weight_sum_floor);
  }
}

}  // namespace obsmatch
