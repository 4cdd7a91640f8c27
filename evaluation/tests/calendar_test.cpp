#include <gtest/gtest.h>

#include "calendar.hpp"

namespace obsmatch {
namespace {

TEST(ConversionDate, DaysOfTheYear) {
  struct date_case {
    int yr, mm, dd, expected;
  };
  const date_case cases[] = {
      {1987, 1, 1, 1},     {2000, 3, 1, 61},    {2001, 3, 1, 60},    {1987, 12, 1, 335},  {1987, 12, 31, 365},
      {1988, 12, 31, 366}, {1987, 2, 28, 59},   {1988, 2, 29, 60},   {1987, 4, 30, 120},  {1988, 4, 30, 121},
      // A day the month lacks stops in the first later month that has it.
      {1987, 4, 31, 151},  {1987, 2, 31, 90},   {1988, 2, 31, 91},   {1987, 6, 31, 212},  {1987, 9, 31, 304},
      {1987, 11, 31, 365}, {1987, 2, 30, 89},
      // Past December the walk runs to its step limit, also in 365-day years.
      {1987, 13, 1, 366},  {1988, 13, 31, 366}, {1987, 12, 32, 366},
      // A month of 0 or less is reached at once.
      {1987, 0, 1, 1},     {1987, -3, 31, 31},  {1987, 1, 0, 1},
      // Every year divisible by 4 has 29 February here, 1900 included.
      {1900, 3, 1, 61},    {2100, 3, 1, 61},    {-4, 3, 1, 61},      {-1, 3, 1, 60},
  };
  for (const auto& c : cases)
    EXPECT_EQ(conversion_date(c.yr, c.mm, c.dd), c.expected) << c.yr << "-" << c.mm << "-" << c.dd;
}

TEST(Leap, GregorianRule) {
  const std::pair<int, int> cases[] = {{1900, 0}, {2000, 1}, {1988, 1}, {1987, 0}, {2100, 0},
                                       {2400, 1}, {-4, 1},   {-100, 0}, {-400, 1}, {0, 1}};
  for (const auto& [yr, expected] : cases) EXPECT_EQ(leap(yr), expected) << yr;
}

TEST(DayInMonth, LengthsAndNonMonths) {
  struct month_case {
    int yr;
    float mm;
    float expected;
  };
  const month_case cases[] = {
      {1987, 1.0f, 31.0f},  {1987, 3.0f, 31.0f},  {1987, 4.0f, 30.0f}, {1987, 6.0f, 30.0f},  {1987, 7.0f, 31.0f},
      {1987, 8.0f, 31.0f},  {1987, 9.0f, 30.0f},  {1987, 11.0f, 30.0f}, {1987, 12.0f, 31.0f}, {1987, 2.0f, 28.0f},
      {1988, 2.0f, 29.0f},  {1900, 2.0f, 28.0f},  {2000, 2.0f, 29.0f}, {1987, 13.0f, 0.0f},  {1987, 0.0f, 0.0f},
      {1987, -1.0f, 0.0f},  {1987, 2.5f, 0.0f},   {1987, 11.999f, 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(day_in_month(c.yr, c.mm), c.expected) << c.yr << " " << c.mm;
}

}  // namespace
}  // namespace obsmatch
