// Statistics kernels of the report: five over station series, five over the
// selected pixels of the statistics grid.
//
// All of them compute in single precision, add their terms in plain forward
// order (station order for a series, storage order of the grid, first index
// fastest, for the pixels) and change nothing.
//
// Series x(1..n), y(1..n) are passed as spans holding at least n values
// (x(k) is element k - 1). `ave`, `std` and `cov` divide each term by n
// before adding it; `rmse` divides its sum once. For n <= 0 the sums are
// empty: `ave`, `cov` and `corr` give 0, `std` gives its floor, and `rmse`
// is 0 / 0, not a number.
//
// A pixel (r, c) is selected when s_msk(r, c) = 1.0 and s_nobs(r, c) >= 1.0.
// The pixel kernels count the selected pixels as a real, N, and divide each
// sum once by it; with no selected pixel every one of them is not a number
// (the floor of `pstd` lets a NaN through).
//
// The kernels live in a namespace of their own so that `std` does not clash
// with the standard library's name.
#pragma once

#include <span>

#include "field_2d.hpp"
#include "tables.hpp"

namespace obsmatch::kernels {

// Least standard deviation: a series without spread still gives a finite
// correlation.
inline constexpr float std_floor = 1.0E-6f;

using series = std::span<const float>;

// Mean of x(1..n).
float ave(series x, int n);
// max(std_floor, sqrt(sum of (x(k) - ave)^2 / n)).
float std(series x, int n);
// Sum of (x(k) - ave(x)) * (y(k) - ave(y)) / n; no floor.
float cov(series x, series y, int n);
// cov / (std(x) * std(y)).
float corr(series x, series y, int n);
// sqrt((sum of (x(k) - y(k))^2) / n).
float rmse(series x, series y, int n);

// True for a pixel that the pixel statistics use.
bool is_selected(const stat_grid& sg, int r, int c);

// The pixel kernels read the selection (s_msk, s_nobs) from `sg`; x and y
// have the statistics grid's extents.
float pave(const field_2d& x, const stat_grid& sg);
float pstd(const field_2d& x, const stat_grid& sg);
float pcov(const field_2d& x, const field_2d& y, const stat_grid& sg);
float pcorr(const field_2d& x, const field_2d& y, const stat_grid& sg);
float prmse(const field_2d& x, const field_2d& y, const stat_grid& sg);

}  // namespace obsmatch::kernels
