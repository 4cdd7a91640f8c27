#include "extrapol.hpp"

#include <algorithm>

namespace obsmatch {

void extrapol(const station_table& st, const field_2d& F, station_array<float>& OUT) {
  std::fill(OUT.all().begin(), OUT.all().end(), 0.0f);
  for (int s = 1; s <= st.nb_aws; ++s) {
    double w_sum = 0.0;
    double f_sum = 0.0;
    for (int n = 1; n <= neighbours; ++n) {
      const double w = inverse_distance_weight(st.d_pix(n, s));
      w_sum += w;
      f_sum += static_cast<double>(F(st.i_pix(n, s), st.j_pix(n, s))) * w;
    }
    OUT(s) = static_cast<float>(f_sum / std::max(weight_sum_floor, w_sum));
  }
}

}  // namespace obsmatch
