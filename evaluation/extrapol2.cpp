// extrapol2: the model value at every station over the station's own
// period, from the daily cube at its four model neighbours, combined by
// inverse distance; one fixed-column progress line per station.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "daily_cube.hpp"
#include "extrapol.hpp"
#include "fixed_record.hpp"
#include "output_layouts.hpp"
#include "period_sums.hpp"
#include "phases.hpp"
#include "run_stop.hpp"

namespace obsmatch {

namespace {

// Floor of the weight sum (double precision); never reached on the Earth.
constexpr double model_value_weight_floor = 1.0E-6;

period period_of(const station_table& st, int s) { return {st.a_yr1(s), st.a_dj1(s), st.a_yr2(s), st.a_dj2(s)}; }

void write_progress_line(const station_table& st, const field_2d& m_sh, int s) {
  std::string line = render_fixed<layout::progress_line>(
      s, st.a_name(s).trimmed(), 1, st.i_pix(1, s), st.j_pix(1, s), st.a_ndays(s), st.d_pix(1, s), st.a_sh(s),
      m_sh(st.i_pix(1, s), st.j_pix(1, s)), st.a_obs(s), st.a_mod(s));
  line += '\n';
  write_standard_output(line);
}

}  // namespace

void extrapol2(station_table& st, const field_2d& m_sh, const daily_cube& cube, unsigned threads) {
  // All sums in one walk over the cube (one per worker, each over its own
  // pixels), the requests station by station, neighbour 1 first.
  std::vector<period_request> requests;
  requests.reserve(static_cast<std::size_t>(std::max(st.nb_aws, 0)) * neighbours);
  for (int s = 1; s <= st.nb_aws; ++s)
    for (int n = 1; n <= neighbours; ++n) requests.push_back({st.i_pix(n, s), st.j_pix(n, s), period_of(st, s)});
  const std::vector<float> sums = period_sums(cube, requests, threads);

  // Then the values and the progress lines, in station order.
  auto sum = sums.begin();
  for (int s = 1; s <= st.nb_aws; ++s) {
    const period p = period_of(st, s);
    float smba[neighbours];
    for (float& v : smba) v = period_value(*sum++, p);
    st.a_ndays(s) = period_days(p);
    st.a_mod(s) = inverse_distance_mean(smba, st, s, model_value_weight_floor);
    write_progress_line(st, m_sh, s);
  }
}

}  // namespace obsmatch
