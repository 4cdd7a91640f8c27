/*
 * Checks the text of `print_report`, which runs in a child process so its standard output can be
 * captured and split into lines. The tables come from `tables_with_stations`, and statistics-grid
 * pixels are filled by hand. Each report has a station block and a pixel block, each between
 * rules. The tests compare either the whole report or single lines of it. They cover ordinary
 * values, the exponent form of a small bias, a negative correlation, and empty tables, where NaN
 * and 1E-06 values appear.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "output_files_support.hpp"
#include "phases.hpp"

namespace {

using obsmatch::testing::tables_with_stations;
using obsmatch::testing::station;

// A rule is one space and 67 dashes.
const std::string rule = " " + std::string(67, '-');
// NaN right-aligned in a field 15 wide, as it appears in the empty report.
const std::string nan15 = "            NaN";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // `getline` drops each line end, so text ending in a newline yields no trailing empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Prints the report of `t` in a child and returns its lines.
std::vector<std::string> report_of(const obsmatch::obsmatch_tables& t) {
  const child_result res = run_in_child([&] { obsmatch::print_report(t); });
  // Printing the report must neither fail nor write to standard error.
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.err, "");
  return lines_of(res.out);
}

TEST(Report, SmallCase) {
  // Stations: obs (-1, 3), model (0, 4); a third slot past nb_aws holds
  // values that must not count. Selected pixels (1,1) and (2,1) hold the
  // same pairs; (3,1) has stations outside the mask and (1,2) lies in the
  // mask without a station.
  auto t = tables_with_stations({{"A", -1.0f, 0.0f, 0, 0, 1, 1, 0, 0}, {"B", 3.0f, 4.0f, 0, 0, 2, 1, 0, 0}});
  // Slot 3 lies past `nb_aws`; if it were counted, these far-apart values would pull the bias and
  // RMSE away from 1.
  t.st.a_obs(3) = -100.0f;
  t.st.a_mod(3) = 100.0f;
  struct pixel {
    int r, c;
    float msk, nobs, obs, mod;
  };
  // Pixel (3,1) has mask 0, and (1,2) has no observations; their values differ from the stations'
  // pairs, so counting either would change the pixel block.
  for (const pixel& p : {pixel{1, 1, 1.0f, 1.0f, -1.0f, 0.0f}, pixel{2, 1, 1.0f, 2.0f, 3.0f, 4.0f},
                         pixel{3, 1, 0.0f, 3.0f, 50.0f, -50.0f}, pixel{1, 2, 1.0f, 0.0f, -7.0f, 7.0f}}) {
    t.sg.s_msk(p.r, p.c) = p.msk;
    t.sg.s_nobs(p.r, p.c) = p.nobs;
    t.sg.s_obs(p.r, p.c) = p.obs;
    t.sg.s_mod(p.r, p.c) = p.mod;
  }
  // `npix` is set directly and printed as "nb pix".
  t.npix = 3;

  // Worked values: model minus observation is 1 for both pairs, so bias and RMSE are 1.
  // Observations -1 and 3 and model 0 and 4 each lie 2 from their means of 1 and 2, and they rise
  // together, giving correlation 1.
  const std::vector<std::string> want{
      rule,
      " nb obs                 2",
      " nb obs  outside y               0",
      " model:       HIRcst_AN11km_498x386.cdf",
      " Bias:           1.000000     /   1.000000    ",
      " Correlation:    1.000000    ",
      " RMSE:           1.000000     /   2.000000    ",
      " abs(AVE):       2.000000    ",
      " std(mod):       2.000000     vs std(obs) :   2.000000    ",
      rule,
      rule,
      " nb pix:                  3",
      " Bias:            1.000000     /   1.000000    ",
      " model:        HIRcst_AN11km_498x386.cdf",
      " Correlation:     1.000000    ",
      " RMSE:            1.000000     /   2.000000    ",
      " abs(AVE):        2.000000    ",
      " std(mod):        2.000000     vs std(obs) :   2.000000    ",
      rule,
  };
  EXPECT_EQ(report_of(t), want);
}

TEST(Report, BiasInExponentFormAndCorrelationSign) {
  // Means 0.5625 (model) and 0.5 (observed); the model runs against the
  // observations.
  auto t = tables_with_stations({{"A", 0.25f, 0.8125f, 0, 0, 1, 1, 0, 0}, {"B", 0.75f, 0.3125f, 0, 0, 1, 1, 0, 0}});
  const std::vector<std::string> got = report_of(t);
  ASSERT_EQ(got.size(), 19u);
  // 0.5625 - 0.5 = 0.0625, which prints in exponent form, while 0.5 keeps the fixed form.
  EXPECT_EQ(got[4], " Bias:          6.2500000E-02 /  0.5000000    ");
  // The observations rise by 0.5 while the model falls by 0.5, so the correlation is -1.
  EXPECT_EQ(got[5], " Correlation:   -1.000000    ");
}

TEST(Report, NoStationAndNoSelectedPixel) {
  auto t = tables_with_stations({});
  // With no station, the station block shows zeros, a NaN RMSE and 1E-06 spreads; with `npix` 0,
  // every statistic in the pixel block is NaN.
  const std::vector<std::string> want{
      rule,
      " nb obs                 0",
      " nb obs  outside y               0",
      " model:       HIRcst_AN11km_498x386.cdf",
      " Bias:          0.0000000E+00 /  0.0000000E+00",
      " Correlation:   0.0000000E+00",
      " RMSE:        " + nan15 + " /  1.0000000E-06",
      " abs(AVE):      0.0000000E+00",
      " std(mod):      1.0000000E-06 vs std(obs) :  1.0000000E-06",
      rule,
      rule,
      " nb pix:                  0",
      " Bias:         " + nan15 + " /" + nan15,
      " model:        HIRcst_AN11km_498x386.cdf",
      " Correlation:  " + nan15,
      " RMSE:         " + nan15 + " /" + nan15,
      " abs(AVE):     " + nan15,
      " std(mod):     " + nan15 + " vs std(obs) :" + nan15,
      rule,
  };
  EXPECT_EQ(report_of(t), want);
}

}  // namespace
