// The years of the run: the daily cube holds 1987..2015, the station
// reader keeps only periods within them, and the monthly file starts
// earlier. Header-only: the input generator writes periods against them.
#pragma once

namespace obsmatch {

inline constexpr int first_cube_year = 1987;
inline constexpr int last_cube_year = 2015;
inline constexpr int cube_years = last_cube_year - first_cube_year + 1;
// The monthly SMB file holds one record a month from January 1979 on:
// January of the cube's first year is its record 97.
inline constexpr int first_monthly_file_year = 1979;
inline constexpr int first_monthly_record = (first_cube_year - first_monthly_file_year) * 12 + 1;
static_assert(first_monthly_record == 97);

}  // namespace obsmatch
