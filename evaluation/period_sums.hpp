// Sums of the daily cube over an observation period at one model pixel.
//
// A period runs from day dj1 of year yr1 to day dj2 of year yr2 (days of
// the year 1..366, years 1987..2015). With L(Y) = 365 + leap(Y):
//  - yr1 < yr2: days dj1..L(yr1) of yr1 (none when dj1 = 366 in a year of
//    365 days), every day 1..L(Y) of the years between, days 1..dj2 of yr2;
//  - yr1 = yr2: days dj1..dj2 (none when dj2 < dj1);
//  - yr1 > yr2: no day.
// So plane 366 of a year of 365 days is read only as the period's last
// day. The sum starts from 0 and adds one single-precision value at a time
// in calendar order; that order fixes the rounding, and every way of
// computing the sums below keeps it, so they agree bit for bit.
#pragma once

#include <span>
#include <vector>

#include "daily_cube.hpp"

namespace obsmatch {

struct period {
  int yr1;
  int dj1;
  int yr2;
  int dj2;
};

// Number of daily values a period adds.
int period_days(const period& p);

// The period's sum at pixel (x, y), one station at a time: the reference.
float period_sum(const daily_cube& cube, int x, int y, const period& p);

// The period value from its sum: divided by the number of calendar years
// (as a real, single precision) when the period spans several years,
// unchanged otherwise.
float period_value(float sum, const period& p);

// One sum wanted: a period at model pixel (x, y).
struct period_request {
  int x;
  int y;
  period when;
};

// The sums of many requests at once, equal bit for bit to period_sum of
// each. Walks the cube once, plane by plane in calendar order, adding each
// plane's value to every request whose period holds that day; within a
// plane the reads go in increasing pixel order. This reads the 8 GB cube
// as a stream instead of one value per plane-sized stride. With several
// threads, each walks the cube for the requests of one range of pixels;
// every sum is still made in calendar order, so the result does not depend
// on the number of threads.
std::vector<float> period_sums(const daily_cube& cube, std::span<const period_request> requests,
                               unsigned threads = 1);

}  // namespace obsmatch
