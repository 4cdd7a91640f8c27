// What obsmatch should find for a station, worked out anew from the input
// files: the station's record in "data.csv", its nearest pixels on the
// model grid and on the statistics grid, and the model's SMB summed over
// its period and weighted by inverse distance.
//
// Everything here is double precision and reads the netCDF inputs with the
// netCDF C API directly. The program computes in single precision, so each
// search also tells whether its choice is clear: a search is ambiguous when
// another pixel lies within `margin_km` of the one chosen (or of the
// distance threshold that the window rule compares against), since the
// program's rounding (below a metre) could then pick the other one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// One record of "data.csv" as written.
struct station_record {
  int number = 0;
  std::string name;             // without quotes, at most 80 characters, no trailing blanks
  double lat = 0.0, lon = 0.0;  // degrees
  double elevation = 0.0, obs = 0.0;
  int yr1 = 0, mm1 = 0, yr2 = 0, mm2 = 0;  // as written
};

// Reads the generator's "data.csv": a header line, then records of 11
// values separated by commas and/or blanks, possibly quoted with '"' or
// '\'' (the quote doubled inside), a record possibly running over two
// lines; values after the 11th on a line are ignored, blank lines too.
std::vector<station_record> read_station_table(const std::string& path);

// The reader's month rule: a negative start month is January, a negative
// end month December. The period runs from the first day of the start
// month to the last day of the end month.
struct period {
  int yr1, mm1, yr2, mm2;
};
period station_period(const station_record& s);

// A whole float variable in netCDF storage order (last dimension fastest).
std::vector<float> read_float_variable(const std::string& path, const std::string& var);

struct grid_pixel {
  int i = 0, j = 0;  // 1-based; i indexes the file's last dimension
  double d_km = 0.0;
};

// A longitude-latitude grid of ni x nj points (i fastest, as the file's last
// dimension) with the pixels that a search may take.
class search_grid {
public:
  search_grid(int ni, int nj, const std::vector<float>& lon_deg, const std::vector<float>& lat_deg,
              std::vector<bool> candidate);
  int ni() const { return ni_; }
  int nj() const { return nj_; }
  bool candidate(int i, int j) const { return candidate_[index(i, j)]; }
  // Great-circle distance (km, sphere of 6371 km) from pixel (i, j).
  double distance(int i, int j, double lon_rad, double lat_rad) const;

  // The nearest candidate over the whole grid; nullopt when the runner-up
  // lies within margin_km.
  std::optional<grid_pixel> nearest(double lon_rad, double lat_rad, double margin_km) const;
  // The four model neighbours: the nearest, then each next one searched in
  // the 11 x 11 window around the previous one among the candidates at
  // least as far as it (its own pixel excluded); nullopt when a choice is
  // not clear.
  std::optional<std::array<grid_pixel, 4>> four_neighbours(double lon_rad, double lat_rad, double margin_km) const;

private:
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ni_) * static_cast<std::size_t>(j - 1);
  }
  int ni_, nj_;
  std::vector<double> lon_, lat_;  // radians
  std::vector<bool> candidate_;
};

// Degrees to radians with the evaluation's value of pi.
double radians(double deg);

// The model grid of the constants file: candidates have SOL >= 1 and
// 30 <= ICE < 101 (ICE of 101 and more is a code, not a percentage).
search_grid model_search_grid(const std::string& constants_file);
// The statistics grid of the mask file: candidates have GLM >= 1.
search_grid stat_search_grid(const std::string& mask_file);

// Monthly SMB (kg m-2 s-1) of January 1987 to December 2015 at a few model
// pixels, read from the monthly file one month at a time.
std::vector<std::vector<double>> monthly_smb_at(const std::string& smb_file, const std::vector<grid_pixel>& pixels);

// The period value of one pixel: the daily values SMB x 86400 x nd /
// (1000 x nd) summed over the period's days and divided by the number of
// calendar years it touches. `scale` receives the same sum of absolute
// values (what the rounding of the program's sum is relative to), `days`
// the number of days summed.
double period_value(const std::vector<double>& monthly, const period& p, double* scale = nullptr, int* days = nullptr);

// Inverse-distance weighting over the four neighbours.
double inverse_distance_mean(const std::array<grid_pixel, 4>& n, const std::array<double, 4>& values);

}  // namespace e2e
