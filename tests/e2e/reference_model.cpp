/*
 * Works out, in double precision and straight from the input files, the answers that the
 * end-to-end tests expect from obsmatch. It parses the station table, reads netCDF variables
 * through the C API, builds grids of candidate pixels and searches them for a station's nearest
 * pixel and four model neighbours. It then reads monthly SMB at those pixels and reduces them to
 * period values and an inverse-distance mean. Both searches share best_two, which keeps the
 * runner-up so a choice can be rejected as unclear. Pixels are 1-based with i fastest, as in the
 * files.
 */
#include "reference_model.hpp"

#include <netcdf.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "e2e_run.hpp"

namespace e2e {

namespace {

constexpr double earth_radius_km = 6371.0;
constexpr double evaluation_pi = 3.141592;  // the program's value of pi
// A best pixel at or beyond this distance never counts as a clear choice, so a station this far
// from every candidate has no pixel.
constexpr double start_distance_km = 5000.0;
constexpr int window_half_width = 5;
constexpr float sol_min = 1.0f;
constexpr float ice_min = 30.0f;
// ICE values at or above this are treated as zero cover, so such pixels can never reach ice_min.
constexpr float ice_code_min = 101.0f;
constexpr float glm_min = 1.0f;
// Index 0 of a monthly series is January of this year.
constexpr int first_year = 1987;
constexpr double seconds_per_day = 86400.0;
constexpr double kg_per_m3_water = 1000.0;

// Any status other than NC_NOERR becomes a runtime_error that names the context and carries
// nc_strerror's text.
void check(int status, const std::string& what) {
  if (status != NC_NOERR) throw std::runtime_error(what + ": " + nc_strerror(status));
}

// The values of one line of the station table, appended to `values`.
void split_values(const std::string& line, std::vector<std::string>& values) {
  std::size_t k = 0;
  const auto skip_blanks = [&] {
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t' || line[k] == '\r')) ++k;
  };
  skip_blanks();
  while (k < line.size()) {
    std::string value;
    const char c = line[k];
    // A doubled quote inside a quoted value yields one quote, so 'it''s' gives it's; a quote left
    // open runs to the end of the line.
    if (c == '"' || c == '\'') {
      for (++k; k < line.size(); ++k) {
        if (line[k] == c) {
          if (k + 1 < line.size() && line[k + 1] == c) {
            value += c;
            ++k;
          } else {
            ++k;
            break;
          }
        } else {
          value += line[k];
        }
      }
    } else {
      while (k < line.size() && line[k] != ' ' && line[k] != ',' && line[k] != '\t' && line[k] != '\r')
        value += line[k++];
    }
    values.push_back(value);
    skip_blanks();
    // Only one comma is consumed, so "a,,b" meets a bare comma on the next pass and yields an
    // empty value: a, "", b.
    if (k < line.size() && line[k] == ',') ++k;
    skip_blanks();
  }
}

// All arguments are in radians.
double haversine_km(double lon1, double lat1, double lon2, double lat2) {
  const double sphi = std::sin((lat1 - lat2) * 0.5);
  const double slam = std::sin((lon1 - lon2) * 0.5);
  const double a = sphi * sphi + std::cos(lat1) * std::cos(lat2) * slam * slam;
  return 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a)) * earth_radius_km;
}

// Nearest and runner-up distance of a scan.
struct best_two {
  grid_pixel best{0, 0, std::numeric_limits<double>::infinity()};
  double second = std::numeric_limits<double>::infinity();
  void offer(int i, int j, double d) {
    // On a tie the old best stays and the new distance becomes the runner-up, so the gap is 0 and
    // clear() fails for any positive margin.
    if (d < best.d_km) {
      second = best.d_km;
      best = {i, j, d};
    } else if (d < second) {
      second = d;
    }
  }
  // With no candidate offered, best stays infinite and the check fails.
  bool clear(double margin_km) const { return best.d_km < start_distance_km && second - best.d_km >= margin_km; }
};

struct dims {
  std::size_t ni, nj;
};

// ni is the length of the variable's last dimension and nj that of the one before; a
// one-dimensional variable gives nj = 1.
dims variable_dims(const std::string& path, const std::string& var) {
  int id = 0, varid = 0, ndims = 0;
  check(nc_open(path.c_str(), NC_NOWRITE, &id), path);
  check(nc_inq_varid(id, var.c_str(), &varid), path + " " + var);
  check(nc_inq_varndims(id, varid, &ndims), path + " " + var);
  int dimids[NC_MAX_VAR_DIMS];
  check(nc_inq_vardimid(id, varid, dimids), path + " " + var);
  std::size_t nj = 1, ni = 1;
  check(nc_inq_dimlen(id, dimids[ndims - 1], &ni), path);
  if (ndims >= 2) check(nc_inq_dimlen(id, dimids[ndims - 2], &nj), path);
  nc_close(id);
  return {ni, nj};
}

}  // namespace

std::vector<station_record> read_station_table(const std::string& path) {
  bool exists = false;
  const std::vector<std::string> lines = read_lines(path, &exists);
  if (!exists) throw std::runtime_error("cannot read " + path);
  std::vector<station_record> records;
  std::vector<std::string> v;
  // v is cleared only after a record is taken, so a line of 6 values followed by a line of 5 makes
  // one record of 11. Lines of more than 11 values keep only the first 11, and blank lines add
  // nothing.
  for (std::size_t n = 1; n < lines.size(); ++n) {  // line 0 is the header
    split_values(lines[n], v);
    if (v.size() < 11) continue;  // the record goes on over the next line
    station_record s;
    // v[6] is not read.
    s.number = std::atoi(v[0].c_str());
    s.name = trim(v[1].substr(0, 80));
    s.lat = std::strtod(v[2].c_str(), nullptr);
    s.lon = std::strtod(v[3].c_str(), nullptr);
    s.elevation = std::strtod(v[4].c_str(), nullptr);
    s.obs = std::strtod(v[5].c_str(), nullptr);
    s.yr1 = std::atoi(v[7].c_str());
    s.mm1 = std::atoi(v[8].c_str());
    s.yr2 = std::atoi(v[9].c_str());
    s.mm2 = std::atoi(v[10].c_str());
    records.push_back(s);
    v.clear();
  }
  return records;
}

// Only negative months are replaced; a month of 0 is kept.
period station_period(const station_record& s) { return {s.yr1, s.mm1 < 0 ? 1 : s.mm1, s.yr2, s.mm2 < 0 ? 12 : s.mm2}; }

std::vector<float> read_float_variable(const std::string& path, const std::string& var) {
  int id = 0, varid = 0;
  check(nc_open(path.c_str(), NC_NOWRITE, &id), path);
  check(nc_inq_varid(id, var.c_str(), &varid), path + " " + var);
  int ndims = 0;
  check(nc_inq_varndims(id, varid, &ndims), path + " " + var);
  int dimids[NC_MAX_VAR_DIMS];
  check(nc_inq_vardimid(id, varid, dimids), path + " " + var);
  // The count is the product of all dimension lengths, so a scalar variable gives 1.
  std::size_t count = 1;
  for (int k = 0; k < ndims; ++k) {
    std::size_t len = 0;
    check(nc_inq_dimlen(id, dimids[k], &len), path);
    count *= len;
  }
  std::vector<float> values(count);
  check(nc_get_var_float(id, varid, values.data()), path + " " + var);
  nc_close(id);
  return values;
}

double radians(double deg) { return deg * evaluation_pi / 180.0; }

search_grid::search_grid(int ni, int nj, const std::vector<float>& lon_deg, const std::vector<float>& lat_deg,
                         std::vector<bool> candidate)
    : ni_(ni), nj_(nj), lon_(lon_deg.size()), lat_(lat_deg.size()), candidate_(std::move(candidate)) {
  // Throws unless all three fields hold exactly ni x nj values.
  const std::size_t n = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
  if (lon_deg.size() != n || lat_deg.size() != n || candidate_.size() != n)
    throw std::runtime_error("grid fields of unequal size");
  // No longitude correction: a distance does not change when a longitude
  // moves by a whole turn.
  for (std::size_t k = 0; k < n; ++k) {
    lon_[k] = radians(lon_deg[k]);
    lat_[k] = radians(lat_deg[k]);
  }
}

double search_grid::distance(int i, int j, double lon_rad, double lat_rad) const {
  return haversine_km(lon_[index(i, j)], lat_[index(i, j)], lon_rad, lat_rad);
}

// Scans every pixel in j-major order with i varying fastest inside the loop nest. The result
// depends on the nearest and runner-up distances, not on the scan order, except for ties.
std::optional<grid_pixel> search_grid::nearest(double lon_rad, double lat_rad, double margin_km) const {
  best_two scan;
  for (int i = 1; i <= ni_; ++i)
    for (int j = 1; j <= nj_; ++j)
      if (candidate(i, j)) scan.offer(i, j, distance(i, j, lon_rad, lat_rad));
  if (!scan.clear(margin_km)) return std::nullopt;
  return scan.best;
}

std::optional<std::array<grid_pixel, 4>> search_grid::four_neighbours(double lon_rad, double lat_rad,
                                                                      double margin_km) const {
  std::array<grid_pixel, 4> found;
  const std::optional<grid_pixel> first = nearest(lon_rad, lat_rad, margin_km);
  if (!first) return std::nullopt;
  found[0] = *first;
  for (int n = 1; n < 4; ++n) {
    const grid_pixel& prev = found[static_cast<std::size_t>(n - 1)];
    best_two scan;
    // The 11 x 11 window is clipped at the grid edges.
    for (int i = std::max(prev.i - window_half_width, 1); i <= std::min(prev.i + window_half_width, ni_); ++i) {
      for (int j = std::max(prev.j - window_half_width, 1); j <= std::min(prev.j + window_half_width, nj_); ++j) {
        if (!candidate(i, j) || (i == prev.i && j == prev.j)) continue;
        const double d = distance(i, j, lon_rad, lat_rad);
        // Near the previous distance the program's rounding decides
        // whether the pixel passes "at least as far".
        if (std::fabs(d - prev.d_km) < margin_km) return std::nullopt;
        // Only strictly farther pixels compete for the next neighbour.
        if (d > prev.d_km) scan.offer(i, j, d);
      }
    }
    if (!scan.clear(margin_km)) return std::nullopt;
    found[static_cast<std::size_t>(n)] = scan.best;
  }
  return found;
}

search_grid model_search_grid(const std::string& constants_file) {
  // LON and LAT are assumed to share SOL's shape; the constructor throws if their sizes differ.
  const dims d = variable_dims(constants_file, "SOL");
  const std::vector<float> sol = read_float_variable(constants_file, "SOL");
  const std::vector<float> ice = read_float_variable(constants_file, "ICE");
  std::vector<bool> candidate(sol.size());
  for (std::size_t k = 0; k < sol.size(); ++k) {
    // ICE = 101 becomes 0 cover and fails the ice_min test; ICE = 45 passes if SOL >= 1.
    const float ice_cover = ice[k] >= ice_code_min ? 0.0f : ice[k];
    candidate[k] = sol[k] >= sol_min && ice_cover >= ice_min;
  }
  return {static_cast<int>(d.ni), static_cast<int>(d.nj), read_float_variable(constants_file, "LON"),
          read_float_variable(constants_file, "LAT"), std::move(candidate)};
}

search_grid stat_search_grid(const std::string& mask_file) {
  const dims d = variable_dims(mask_file, "GLM");
  const std::vector<float> glm = read_float_variable(mask_file, "GLM");
  std::vector<bool> candidate(glm.size());
  for (std::size_t k = 0; k < glm.size(); ++k) candidate[k] = glm[k] >= glm_min;
  return {static_cast<int>(d.ni), static_cast<int>(d.nj), read_float_variable(mask_file, "LON"),
          read_float_variable(mask_file, "LAT"), std::move(candidate)};
}

std::vector<std::vector<double>> monthly_smb_at(const std::string& smb_file, const std::vector<grid_pixel>& pixels) {
  constexpr std::size_t first_record = 96;  // January 1987, 0-based
  const dims d = variable_dims(smb_file, "SMB");
  int id = 0, varid = 0;
  check(nc_open(smb_file.c_str(), NC_NOWRITE, &id), smb_file);
  check(nc_inq_varid(id, "SMB", &varid), smb_file + " SMB");
  std::vector<float> field(d.ni * d.nj);
  std::vector<std::vector<double>> series(pixels.size());
  // Each pixel's series ends up with months_read values, one per record read.
  for (std::size_t m = 0; m < static_cast<std::size_t>(months_read); ++m) {
    const std::size_t start[3] = {first_record + m, 0, 0};
    // The slab holds one time record of nj x ni values, with i fastest, as index k below assumes.
    const std::size_t count[3] = {1, d.nj, d.ni};
    check(nc_get_vara_float(id, varid, start, count, field.data()), smb_file + " SMB");
    for (std::size_t p = 0; p < pixels.size(); ++p) {
      // The pixels must lie inside the grid, 1 <= i <= ni and 1 <= j <= nj.
      const std::size_t k =
          static_cast<std::size_t>(pixels[p].i - 1) + d.ni * static_cast<std::size_t>(pixels[p].j - 1);
      series[p].push_back(field[k]);
    }
  }
  nc_close(id);
  return series;
}

double period_value(const std::vector<double>& monthly, const period& p, double* scale, int* days) {
  double sum = 0.0, abs_sum = 0.0;
  int count = 0;
  // The period is made of whole months, from the first of the start month
  // to the last day of the end month; every day of a month holds the same
  // value.
  for (int y = p.yr1; y <= p.yr2; ++y) {
    const int m_first = y == p.yr1 ? p.mm1 : 1;
    const int m_last = y == p.yr2 ? p.mm2 : 12;
    for (int m = m_first; m <= m_last; ++m) {
      const int nd = calendar_days(y, m);
      // For example, March 1990 reads index (1990 - 1987) x 12 + 2 = 38.
      const double smb = monthly[static_cast<std::size_t>((y - first_year) * 12 + m - 1)];
      // nd cancels, so daily = smb x 86.4. An SMB of 1e-5 gives 0.000864 per day and adds 0.026784
      // over a 31-day January.
      const double daily = smb * seconds_per_day * nd / (kg_per_m3_water * nd);
      sum += nd * daily;
      abs_sum += nd * std::fabs(daily);
      count += nd;
    }
  }
  // This counts calendar years touched: November 1990 to February 1991 divides by 2.
  const double years = p.yr2 - p.yr1 + 1;
  if (scale != nullptr) *scale = abs_sum / years;
  if (days != nullptr) *days = count;
  return sum / years;
}

double inverse_distance_mean(const std::array<grid_pixel, 4>& n, const std::array<double, 4>& values) {
  constexpr double distance_floor_km = 1.0e-7;
  double weights = 0.0, weighted = 0.0;
  for (std::size_t k = 0; k < 4; ++k) {
    // The floor gives a pixel at zero distance a weight of 1e7 instead of dividing by zero, so
    // that pixel dominates.
    const double w = 1.0 / std::max(distance_floor_km, n[k].d_km);
    weights += w;
    weighted += values[k] * w;
  }
  // For example, distances 1, 1, 2 and 2 with values 4, 4, 1 and 1 give weights 1, 1, 0.5 and 0.5,
  // and a mean of 9 / 3 = 3.
  return weighted / weights;
}

}  // namespace e2e
