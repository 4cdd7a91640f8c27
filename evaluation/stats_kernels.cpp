#include "stats_kernels.hpp"

#include <cassert>
#include <cmath>

namespace obsmatch::kernels {

namespace {

// max(std_floor, v), with a NaN passed through: the comparison fails for it.
float floored(float v) { return v < std_floor ? std_floor : v; }

// Sum over k = 1..n of term(k) / n, each term divided before it is added.
template <class Term>
float series_mean(int n, Term&& term) {
  const float fn = static_cast<float>(n);
  float sum = 0.0f;
  for (int k = 0; k < n; ++k) sum += term(k) / fn;
  return sum;
}

// (Sum of term(r, c) over the selected pixels) / N, the count N added up as
// a real; the pixels are visited in storage order.
template <class Term>
float selected_mean(const stat_grid& sg, Term&& term) {
  float sum = 0.0f;
  float count = 0.0f;
  for (int c = 1; c <= sg.s_msk.nj(); ++c)
    for (int r = 1; r <= sg.s_msk.ni(); ++r)
      if (is_selected(sg, r, c)) {
        sum += term(r, c);
        count += 1.0f;
      }
  return sum / count;
}

}  // namespace

float ave(series x, int n) {
  assert(n <= static_cast<int>(x.size()));
  return series_mean(n, [&](int k) { return x[k]; });
}

float std(series x, int n) {
  const float m = ave(x, n);
  return floored(std::sqrt(series_mean(n, [&](int k) {
    const float d = x[k] - m;
    return d * d;
  })));
}

float cov(series x, series y, int n) {
  assert(n <= static_cast<int>(y.size()));
  const float mx = ave(x, n);
  const float my = ave(y, n);
  return series_mean(n, [&](int k) { return (x[k] - mx) * (y[k] - my); });
}

float corr(series x, series y, int n) { return cov(x, y, n) / (std(x, n) * std(y, n)); }

float rmse(series x, series y, int n) {
  assert(n <= static_cast<int>(x.size()) && n <= static_cast<int>(y.size()));
  float sum = 0.0f;
  for (int k = 0; k < n; ++k) {
    const float d = x[k] - y[k];
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<float>(n));
}

bool is_selected(const stat_grid& sg, int r, int c) { return sg.s_msk(r, c) == 1.0f && sg.s_nobs(r, c) >= 1.0f; }

float pave(const field_2d& x, const stat_grid& sg) {
  return selected_mean(sg, [&](int r, int c) { return x(r, c); });
}

float pstd(const field_2d& x, const stat_grid& sg) {
  const float m = pave(x, sg);
  return floored(std::sqrt(selected_mean(sg, [&](int r, int c) {
    const float d = x(r, c) - m;
    return d * d;
  })));
}

float pcov(const field_2d& x, const field_2d& y, const stat_grid& sg) {
  const float mx = pave(x, sg);
  const float my = pave(y, sg);
  return selected_mean(sg, [&](int r, int c) { return (x(r, c) - mx) * (y(r, c) - my); });
}

float pcorr(const field_2d& x, const field_2d& y, const stat_grid& sg) {
  return pcov(x, y, sg) / (pstd(x, sg) * pstd(y, sg));
}

float prmse(const field_2d& x, const field_2d& y, const stat_grid& sg) {
  return std::sqrt(selected_mean(sg, [&](int r, int c) {
    const float d = x(r, c) - y(r, c);
    return d * d;
  }));
}

}  // namespace obsmatch::kernels
