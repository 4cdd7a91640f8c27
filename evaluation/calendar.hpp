// Calendar routines of the evaluation: the day of the year of a period's
// start or end date, the leap-year rule and the lengths of a year and of a
// month.
//
// conversion_date counts every year divisible by 4 as a leap year (1900
// included); leap and day_in_month follow the Gregorian rule. For the years
// of the run, 1987 to 2015, the two rules agree.
#pragma once

namespace obsmatch {

// Day of the year (1..366) reached by walking the calendar of YR from
// 1 January, one day per step, until the month is at least MM and the day
// at least DD, or 366 steps have been taken. Month and day are compared
// separately: a day the month lacks is found in the first later month that
// has it ((1987, 4, 31) gives 151, 31 May), a month of 13 or more gives
// 366, and a month of 0 or less is reached at once ((YR, 0, 1) gives 1).
// Accepts any value.
int conversion_date(int YR, int MM, int DD);

// 1 when YR is a leap year (divisible by 400, or by 4 and not by 100), else 0.
int leap(int YR);

// Days of year YR by the same rule: 365 + leap(YR).
int days_in_year(int YR);

// Days of month MM (compared as a real) of year YR: 31, 30, 28 or 29;
// 0 for any value that is not a month number, a fractional one included.
float day_in_month(int YR, float MM);

}  // namespace obsmatch
