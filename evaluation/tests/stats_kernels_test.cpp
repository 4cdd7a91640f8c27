/*
 * Checks the statistics kernels. The series forms ave, std, cov, corr and rmse use the first n
 * values of two vectors. The pixel forms take a grid and use only pixels whose mask is nonzero and
 * whose nobs is nonzero.
 */
#include "stats_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

namespace k = obsmatch::kernels;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Equal, or both not a number; `tol` 0 asks for the exact value.
void expect_value(float got, float want, float tol, const char* what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << " = " << got;
  } else if (tol == 0.0f) {
    EXPECT_EQ(got, want) << what;
  } else {
    EXPECT_NEAR(got, want, tol) << what;
  }
}

struct series_case {
  const char* label;
  std::vector<float> x, y;
  int n;
  float ave, std, cov, corr, rmse;
  float tol;
};

// The cases show a spread that divides by n and a floor of 1e-6 on std. An n of 0 or 1 gives 1e-6,
// and with no spread corr comes out 0 instead of dividing by zero. rmse over no values is NaN,
// while ave is 0.
TEST(SeriesKernels, TableOfCases) {
  const series_case cases[] = {
      {"n = 0", {}, {}, 0, 0.0f, 1.0E-6f, 0.0f, 0.0f, nan, 0.0f},
      {"n = 1", {3.0f}, {1.5f}, 1, 3.0f, 1.0E-6f, 0.0f, 0.0f, 1.5f, 0.0f},
      {"1..4 against itself", {1, 2, 3, 4}, {1, 2, 3, 4}, 4, 2.5f, std::sqrt(1.25f), 1.25f, 1.0f, 0.0f, 1.0E-6f},
      {"1..4 against 2..5", {1, 2, 3, 4}, {2, 3, 4, 5}, 4, 2.5f, std::sqrt(1.25f), 1.25f, 1.0f, 1.0f, 1.0E-6f},
      {"opposite series", {1, 2, 3}, {3, 2, 1}, 3, 2.0f, std::sqrt(2.0f / 3.0f), -2.0f / 3.0f, -1.0f, std::sqrt(8.0f / 3.0f), 1.0E-6f},
      {"no spread: floor keeps corr finite", {5, 5, 5}, {1, 2, 3}, 3, 5.0f, 1.0E-6f, 0.0f, 0.0f, std::sqrt(29.0f / 3.0f), 1.0E-6f},
      {"values past n take no part", {1, 3, 1000}, {2, 4, -1000}, 2, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_value(k::ave(c.x, c.n), c.ave, c.tol, "ave");
    expect_value(k::std(c.x, c.n), c.std, c.tol, "std");
    expect_value(k::cov(c.x, c.y, c.n), c.cov, c.tol, "cov");
    expect_value(k::corr(c.x, c.y, c.n), c.corr, c.tol, "corr");
    expect_value(k::rmse(c.x, c.y, c.n), c.rmse, c.tol, "rmse");
  }
}

TEST(SeriesKernels, MeanDividesEachTermInForwardOrder) {
  // 1e7/3 + 1/3 + 1/3 in single precision; the sum divided once gives
  // 3333334, and the terms added backwards differ as well.
  const std::vector<float> x{1.0E7f, 1.0f, 1.0f};
  EXPECT_EQ(k::ave(x, 3), 3333333.75f);
}

// A 2 x 2 statistics grid with the pixels of a case; x and y hold the
// pixel values.
struct pixel {
  int r, c;
  float msk, nobs, x, y;
};

struct pixel_case {
  const char* label;
  std::vector<pixel> pixels;
  float pave, pstd, pcov, pcorr, prmse;
};

// Pixels are not weighted by nobs: values 1 and 3 with counts 2 and 1 still average to 2. With no
// selected pixel every result is NaN, unlike the series case n = 0. One pixel gives a std of 1e-6
// and an rmse of |4 - 1.5| = 2.5.
TEST(PixelKernels, TableOfCases) {
  const pixel_case cases[] = {
      {"no pixel at all", {}, nan, nan, nan, nan, nan},
      {"mask without station and station outside the mask",
       {{1, 1, 1.0f, 0.0f, 5.0f, 6.0f}, {2, 1, 0.0f, 3.0f, 7.0f, 8.0f}},
       nan, nan, nan, nan, nan},
      {"one selected pixel", {{1, 2, 1.0f, 1.0f, 4.0f, 1.5f}}, 4.0f, 1.0E-6f, 0.0f, 0.0f, 2.5f},
      {"two selected, two excluded",
       {{1, 1, 1.0f, 2.0f, 1.0f, 2.0f},
        {2, 2, 1.0f, 1.0f, 3.0f, 4.0f},
        {2, 1, 1.0f, 0.0f, 100.0f, -100.0f},
        {1, 2, 0.0f, 5.0f, -50.0f, 50.0f}},
       2.0f, 1.0f, 1.0f, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    obsmatch::stat_grid sg(2, 2);
    field_2d x(2, 2), y(2, 2);
    for (const auto& p : c.pixels) {
      sg.s_msk(p.r, p.c) = p.msk;
      sg.s_nobs(p.r, p.c) = p.nobs;
      x(p.r, p.c) = p.x;
      y(p.r, p.c) = p.y;
    }
    expect_value(k::pave(x, sg), c.pave, 0.0f, "pave");
    expect_value(k::pstd(x, sg), c.pstd, 0.0f, "pstd");
    expect_value(k::pcov(x, y, sg), c.pcov, 0.0f, "pcov");
    expect_value(k::pcorr(x, y, sg), c.pcorr, 0.0f, "pcorr");
    expect_value(k::prmse(x, y, sg), c.prmse, 0.0f, "prmse");
  }
}

}  // namespace
