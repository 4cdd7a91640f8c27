/*
 * Writes the synthetic monthly SMB file and supplies the long-term mean that station observations
 * are drawn from. write_smb_file defines the time, y and x coordinates and the compressed SMB
 * variable, leaves define mode, then walks the years and months in order. Each month gets its
 * pixel-independent factors once from climate_of, then every model pixel is filled through
 * monthly_smb and the grid is written as one record. mean_annual_smb gives the same average
 * analytically, so the stations agree with the file on average.
 */
#include "smb_file.hpp"

#include <netcdf.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "grids.hpp"
#include "nc_out.hpp"
#include "prng.hpp"

namespace make_inputs {

namespace {
constexpr double seconds_per_year = 365.25 * 86400.0;
constexpr double season_amplitude = 0.3;  // of the accumulation, peak in June
constexpr int season_peak_month = 6;
constexpr double trend_per_year = 0.004;
constexpr int trend_reference_year = 1997;
constexpr double year_factor_amplitude = 0.12;
constexpr std::uint64_t year_stream = 0x5EA5;
// Share of the peak melt in each month; the peak is January.
constexpr double summer_weight[13] = {0, 1.0, 0.55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.55};
constexpr int kept_mantissa_bits = 12;

// Rounds to the nearest value with `kept_mantissa_bits` mantissa bits.
float round_mantissa(float v) {
  // Infinities and NaN are returned as they are, so their bit patterns are not rounded.
  if (!std::isfinite(v)) return v;
  // With 12 bits kept, 11 are dropped. Adding 1 << 10 rounds the magnitude half up, since the sign
  // bit sits apart, and a carry into the exponent yields the next power of two.
  constexpr int dropped = 23 - kept_mantissa_bits;
  std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  bits += 1u << (dropped - 1);
  bits &= ~((1u << dropped) - 1u);
  return std::bit_cast<float>(bits);
}

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in_month(int y, int m) {
  constexpr int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : days[m];
}

// The factors of one month that are the same at every pixel.
struct month_climate {
  double u1, u2, u3;  // seeded year anomalies in [-1, 1]
  double season;      // accumulation factor of the month
  double trend;       // accumulation factor of the year
  double summer;      // share of the peak melt
};

month_climate climate_of(int year, int month, std::uint64_t seed) {
  // The year anomalies are keyed off the seed with their own stream value, and the three of them
  // differ only in the integer b = 1, 2, 3.
  const std::uint64_t ys = seed ^ mix64(year_stream);
  return {2.0 * hash_unit(ys, year, 1) - 1.0,
          2.0 * hash_unit(ys, year, 2) - 1.0,
          2.0 * hash_unit(ys, year, 3) - 1.0,
          1.0 + season_amplitude * std::cos(2.0 * pi * (month - season_peak_month) / 12.0),
          1.0 + trend_per_year * (year - trend_reference_year),
          summer_weight[month]};
}

// kg m-2 s-1 of a pixel with accumulation and melt in mm w.e. per year.
double monthly_smb(double accumulation, double melt, double cos_lon, double sin_lon, const month_climate& k) {
  // Since |u1 cos + u2 sin| is at most √2, the bracket stays within about ±1.29, so the year
  // factor lies roughly in 0.85..1.16 and varies smoothly with longitude.
  const double year_factor = 1.0 + year_factor_amplitude * (0.7 * (k.u1 * cos_lon + k.u2 * sin_lon) + 0.3 * k.u3);
  return (accumulation * k.season * k.trend * year_factor - melt * k.summer) / seconds_per_year;
}
}  // namespace

double mean_annual_smb(double accumulation, double melt, int first_year, int last_year) {
  // The seasonal cycle and the year factors average out to 1.
  double summer = 0.0;
  // The weights sum to 2.1, so the average month carries 2.1 / 12 = 0.175 of the peak melt.
  for (int m = 1; m <= 12; ++m) summer += summer_weight[m];
  // The trend is linear in the year, so its mean over the years equals its value at the mid year:
  // 1995..2004 gives 1999.5 and a factor of 1 + 0.004 × 2.5 = 1.01.
  const double mid_year = 0.5 * (first_year + last_year);
  return accumulation * (1.0 + trend_per_year * (mid_year - trend_reference_year)) - melt * summer / 12.0;
}

void write_smb_file(const std::string& path, const model_grid& grid, std::uint64_t seed) {
  nc_out file(path, NC_NETCDF4 | NC_CLOBBER);
  std::vector<float> days;
  int day = 0;
  // Each time value is the day offset of a month's first day, summed with leap-year February
  // lengths: the second record is 31 and the third 59 (or 60 in a leap year).
  for (int y = smb_first_year; y <= smb_last_year; ++y) {
    for (int m = 1; m <= 12; ++m) {
      days.push_back(static_cast<float>(day));
      day += days_in_month(y, m);
    }
  }
  const int tdim = file.coordinate("time", "days since 1979-01-01 00:00:00", "time", days);
  const int ydim = file.coordinate("y", "km", "y coordinate of projection", grid.yy);
  const int xdim = file.coordinate("x", "km", "x coordinate of projection", grid.xx);
  const int smb = file.var("SMB", {tdim, ydim, xdim}, "kg m-2 s-1", "surface mass balance, monthly mean");
  // One chunk holds one whole month's grid, which matches the one-record writes below.
  file.compress(smb, 1, {1, model_ny, model_nx});
  file.global_text("title", "Synthetic monthly surface mass balance of the 11-km model");
  // The writes below may only come after define mode ends, and this call also writes the values
  // queued by coordinate().
  file.end_define();

  field_2d cos_lon(model_nx, model_ny), sin_lon(model_nx, model_ny);
  for (int j = 1; j <= model_ny; ++j) {
    for (int i = 1; i <= model_nx; ++i) {
      // The longitude's cosine and sine are taken once per pixel and reused for all months.
      cos_lon(i, j) = static_cast<float>(std::cos(grid.lon(i, j) * pi / 180.0));
      sin_lon(i, j) = static_cast<float>(std::sin(grid.lon(i, j) * pi / 180.0));
    }
  }
  field_2d month_field(model_nx, model_ny);
  std::size_t record = 0;
  for (int y = smb_first_year; y <= smb_last_year; ++y) {
    for (int m = 1; m <= 12; ++m, ++record) {
      const month_climate k = climate_of(y, m, seed);
      for (int j = 1; j <= model_ny; ++j) {
        for (int i = 1; i <= model_nx; ++i) {
          // Pixels whose sol value is below 1 get an exact 0, and the others are rounded to 12
          // mantissa bits for compression.
          month_field(i, j) = grid.sol(i, j) < 1.0f
                                  ? 0.0f
                                  : round_mantissa(static_cast<float>(monthly_smb(
                                        grid.accumulation(i, j), grid.melt(i, j), cos_lon(i, j), sin_lon(i, j), k)));
        }
      }
      // record grows with the month loop, so record n is month n counted from January of
      // smb_first_year; each write covers one full y × x grid.
      file.put(smb, {record, 0, 0}, {1, model_ny, model_nx}, month_field.data());
    }
  }
  file.close();
}

}  // namespace make_inputs
