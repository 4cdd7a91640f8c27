// The monthly loop: the "SMB" fields of January 1987 to December 2015 spread
// evenly over the days of their months into the day planes of the current
// year, which are copied into the daily cube when the year is complete.

#include <algorithm>
#include <cassert>

#include "calendar.hpp"
#include "daily_cube.hpp"
#include "freeform_record.hpp"
#include "input_shape.hpp"
#include "libKZ_fast.hpp"
#include "phases.hpp"

namespace obsmatch {

namespace {

constexpr float seconds_per_day = 86400.0f;
// A month's total is shared out per day and divided by 1000.
constexpr float per_thousand = 1000.0f;

}  // namespace

void fill_daily_cube(obsmatch_tables& t, daily_cube& cube) {
  const int ni = t.extents.model_ni;
  const int nj = t.extents.model_nj;
  assert(cube.ni() == ni && cube.nj() == nj);
  field_2d& m_var1 = t.mf.m_var1;
  field_3d& m_day = t.mg.m_day;
  const padded_text smb_name("SMB");
  require_input_shape(t.mf.fnamnc, smb_name.trimmed(), monthly_shape(ni, nj));

  int year = first_cube_year;
  int record = first_monthly_record;
  float month = 1.0f;
  int offset = 0;
  while (year <= last_cube_year) {
    fieldio::cf_read2d(t.mf.fnamnc, smb_name, record, ni, nj, 1, m_var1.span());
    const float nd = day_in_month(year, month);
    const int days = static_cast<int>(nd);

    // Single precision throughout, 86400 x nd first (exact for nd <= 31).
    const float month_factor = seconds_per_day * nd;
    for (float& v : m_var1.span()) v *= month_factor;
    const float day_divisor = per_thousand * nd;
    std::span<float> first_day = m_day.plane(offset + 1);
    std::transform(m_var1.span().begin(), m_var1.span().end(), first_day.begin(),
                   [day_divisor](float v) { return v / day_divisor; });
    for (int k = offset + 2; k <= offset + days; ++k) std::copy(first_day.begin(), first_day.end(), m_day.plane(k).begin());

    month += 1.0f;
    const int next_day = offset + days + 1;
    offset = offset + days == 365 + leap(year) ? 0 : offset + days;
    if (month == 13.0f) {
      // All 366 planes, so a year of 365 days keeps in plane 366 what the
      // buffer last held there: 31 December of the latest leap year.
      const int yi = daily_cube::year_index(year);
      for (int d = 1; d <= day_planes; ++d) std::copy(m_day.plane(d).begin(), m_day.plane(d).end(), cube.plane(d, yi).begin());
      month = 1.0f;
      ++year;
    }

    freeform_record progress;
    progress << year << record << month << nd << next_day << offset;
    write_record(progress);
    ++record;
  }
}

}  // namespace obsmatch
