// The monthly loop: the "SMB" fields of January 1987 to December 2015 spread
// evenly over the days of their months, straight into the day planes of
// their year in the daily cube.
//
// The reads stay on the calling thread (the netCDF library is not
// thread-safe) and run one month ahead: while the workers write month m
// into the cube, month m + 1 is read and turned into its day values. The
// writes, which are also the first touch of the cube's pages, are shared
// out over the workers in contiguous pieces of the month's planes.

#include <algorithm>
#include <cassert>
#include <vector>

#include "calendar.hpp"
#include "daily_cube.hpp"
#include "freeform_record.hpp"
#include "input_shape.hpp"
#include "libKZ_fast.hpp"
#include "phases.hpp"
#include "worker_team.hpp"

namespace obsmatch {

namespace {

constexpr float seconds_per_day = 86400.0f;
// A month's total is shared out per day and divided by 1000.
constexpr float per_thousand = 1000.0f;
// Shares of the writes are whole cache lines of floats, so that no two
// workers write into one line.
constexpr std::size_t write_grain = 64 / sizeof(float);

// One month's writes into the cube.
struct month_writes {
  const float* day_values;      // one day plane of the month
  std::span<float> days;        // the month's planes in the cube
  std::span<float> plane_366;   // plane 366 of a year of 365 days at its end, else empty
  const float* plane_366_from;  // what that plane takes (nullptr: zero)
};

// Writes the share of `worker`: its piece of the month's planes, then its
// piece of plane 366 when there is one.
void write_share(const month_writes& m, std::size_t plane_size, unsigned worker, unsigned workers) {
  const share s = share_of(m.days.size(), worker, workers, write_grain);
  for (std::size_t k = s.begin; k < s.end;) {
    const std::size_t pixel = k % plane_size;
    const std::size_t n = std::min(plane_size - pixel, s.end - k);
    std::copy_n(m.day_values + pixel, n, m.days.begin() + static_cast<std::ptrdiff_t>(k));
    k += n;
  }
  if (m.plane_366.empty()) return;
  const share p = share_of(m.plane_366.size(), worker, workers, write_grain);
  const auto first = m.plane_366.begin() + static_cast<std::ptrdiff_t>(p.begin);
  const auto last = m.plane_366.begin() + static_cast<std::ptrdiff_t>(p.end);
  if (m.plane_366_from == nullptr)
    std::fill(first, last, 0.0f);
  else
    std::copy(m.plane_366_from + p.begin, m.plane_366_from + p.end, first);
}

}  // namespace

void fill_daily_cube(const padded_text& monthly_file, field_2d& m_var1, daily_cube& cube, unsigned threads) {
  const int ni = cube.ni();
  const int nj = cube.nj();
  assert(m_var1.ni() == ni && m_var1.nj() == nj);
  const padded_text smb_name("SMB");
  require_input_shape(monthly_file, smb_name.trimmed(), monthly_shape(ni, nj));
  const std::size_t plane_size = cube.plane_size();

  // Day values of two months: the one being written and the one being read.
  std::vector<float> day_values[2] = {std::vector<float>(plane_size), std::vector<float>(plane_size)};
  int buffer = 0;
  // Year index of the latest leap year filled, 0 before 1988.
  int latest_leap_index = 0;

  worker_team team(threads);
  int year = first_cube_year;
  int record = first_monthly_record;
  float month = 1.0f;
  int offset = 0;
  while (year <= last_cube_year) {
    fieldio::cf_read2d(monthly_file, smb_name, record, ni, nj, 1, m_var1.span());
    const float nd = day_in_month(year, month);
    const int days = static_cast<int>(nd);

    // Single precision throughout, 86400 x nd first (exact for nd <= 31).
    const float month_factor = seconds_per_day * nd;
    for (float& v : m_var1.span()) v *= month_factor;
    const float day_divisor = per_thousand * nd;
    std::vector<float>& values = day_values[buffer];
    std::transform(m_var1.span().begin(), m_var1.span().end(), values.begin(),
                   [day_divisor](float v) { return v / day_divisor; });

    const int yi = daily_cube::year_index(year);
    month_writes writes{values.data(), cube.planes(offset + 1, offset + days, yi), {}, nullptr};
    month += 1.0f;
    const int next_day = offset + days + 1;
    offset = offset + days == days_in_year(year) ? 0 : offset + days;
    if (month == 13.0f) {
      // A year of 365 days ends with plane 366 holding 31 December of the
      // latest leap year before it, zero for 1987.
      if (leap(year) == 1) {
        latest_leap_index = yi;
      } else {
        writes.plane_366 = cube.plane(day_planes, yi);
        if (latest_leap_index != 0) writes.plane_366_from = cube.plane(day_planes, latest_leap_index).data();
      }
      month = 1.0f;
      ++year;
    }

    // The month before has been written (and its buffer is free) once the
    // workers are done with it.
    team.wait();
    team.start([writes, plane_size](unsigned worker, unsigned workers) {
      write_share(writes, plane_size, worker, workers);
    });
    buffer = 1 - buffer;

    freeform_record progress;
    progress << year << record << month << nd << next_day << offset;
    write_record(progress);
    ++record;
  }
  team.wait();
}

}  // namespace obsmatch
