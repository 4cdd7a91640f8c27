#include "calendar.hpp"

namespace obsmatch {

namespace {

// The walk never takes more steps than a leap year has days.
constexpr int max_steps = 366;

bool has_31_days(int m) { return m == 1 || m == 3 || m == 5 || m == 7 || m == 8 || m == 10 || m == 12; }
bool has_30_days(int m) { return m == 4 || m == 6 || m == 9 || m == 11; }

}  // namespace

int conversion_date(int YR, int MM, int DD) {
  int m = 1;
  int d = 0;
  int DJ = 0;
  // C++ remainders take the sign of YR: -4 gives 0, -1 gives -1.
  const int r = YR % 4;
  for (int step = 0; step < max_steps; ++step) {
    ++d;
    ++DJ;
    if (has_31_days(m) && d == 32) {
      ++m;
      d = 1;
    }
    if (has_30_days(m) && d == 31) {
      ++m;
      d = 1;
    }
    if (m == 2 && ((r == 0 && d == 30) || (r != 0 && d == 29))) {
      m = 3;
      d = 1;
    }
    if (m >= MM && d >= DD) break;
  }
  return DJ;
}

int leap(int YR) { return (YR % 400 == 0 || (YR % 4 == 0 && YR % 100 != 0)) ? 1 : 0; }

int days_in_year(int YR) { return 365 + leap(YR); }

float day_in_month(int YR, float MM) {
  for (int m = 1; m <= 12; ++m) {
    if (MM != static_cast<float>(m)) continue;
    if (has_31_days(m)) return 31.0f;
    if (has_30_days(m)) return 30.0f;
    return leap(YR) == 1 ? 29.0f : 28.0f;
  }
  return 0.0f;
}

}  // namespace obsmatch
