#include "ice_sheet.hpp"

#include <algorithm>
#include <cmath>

#include "polar_stereo.hpp"
#include "prng.hpp"

namespace make_inputs {

namespace {

// Direction samples of the coast and grounding-line tables.
constexpr int direction_samples = 8192;

// Antarctica's coast (ice front) and grounding line, as latitudes every 10
// degrees of longitude from 180 W; the grounding line differs from the coast
// only in the two large embayments.
struct coast_sample {
  double coast_lat;
  double grounding_lat;
};
constexpr coast_sample coast_samples[] = {
    {-78.0, -84.5}, {-77.8, -84.0}, {-77.0, -82.0}, {-76.0, -78.5}, {-74.8, -75.2},  // 180 W .. 140 W
    {-74.2, -74.5}, {-73.8, -74.2}, {-74.0, -74.5}, {-74.2, -75.0}, {-73.0, -73.4},  // 130 W .. 90 W
    {-72.5, -73.0}, {-72.0, -72.5}, {-74.0, -76.0}, {-76.0, -81.0}, {-77.5, -82.5},  // 80 W .. 40 W
    {-78.0, -82.0}, {-76.0, -77.5}, {-73.5, -74.5}, {-71.5, -72.0}, {-70.0, -70.3},  // 30 W .. 10 E
    {-70.0, -70.3}, {-69.8, -70.0}, {-69.0, -69.2}, {-67.8, -68.0}, {-67.5, -67.7},  // 20 E .. 60 E
    {-68.5, -68.8}, {-69.0, -69.2}, {-67.5, -67.7}, {-66.5, -66.7}, {-66.3, -66.5},  // 70 E .. 110 E
    {-66.5, -66.7}, {-66.3, -66.5}, {-66.5, -66.7}, {-68.5, -68.7}, {-70.0, -70.3},  // 120 E .. 160 E
    {-77.6, -83.0}, {-78.0, -84.5},                                                  // 170 E, 180 E
};
constexpr int coast_sample_count = static_cast<int>(std::size(coast_samples)) - 1;  // 180 E repeats 180 W
constexpr double coast_shrink = 0.88;
// The coast stays within these projected bounds, well inside the 11-km grids
// (which reach +-2728 km in x and +-2112 km in y).
constexpr double coast_limit_x = 2500.0;
constexpr double coast_limit_y = 1880.0;
// Peninsula toward 62 W: extra coast radius and angular width.
constexpr double peninsula_lon = -62.0 * deg;
constexpr double peninsula_extra_km = 900.0;
constexpr double peninsula_width = 0.06;
constexpr double peninsula_spine_m = 1600.0;
constexpr double peninsula_slope_km = 40.0;  // lateral distance over which the spine rises
constexpr double peninsula_root = 0.8;       // share of the body's radius where the spine starts

// A narrow embayment toward 71 E: angular half-width and depth in km.
constexpr double narrow_shelf_lon = 71.0 * deg;
constexpr double narrow_shelf_half_width = 0.05;
constexpr double narrow_shelf_depth_km = 330.0;
constexpr double fringe_depth_km = 45.0;  // patchy shelf fringe along the coast

// Grounded ice: dome height at the pole, east-west tilt, sea-level margin.
constexpr double dome_height_m = 3700.0;
constexpr double east_tilt_m = 1300.0;
constexpr double east_lon = 90.0 * deg;
constexpr double margin_height_m = 25.0;
constexpr double grounding_slope_km = 110.0;  // distance over which the dome drops to the grounding line
constexpr double lowest_grounded_m = 5.0;  // the relief noise must not sink grounded ice below sea level
// A summit bump near 77 E, 80.4 S.
constexpr double summit_x_km = 1025.0;
constexpr double summit_y_km = 235.0;
constexpr double summit_height_m = 250.0;
constexpr double summit_radius_km = 400.0;

// No-data patches: at most one per square cell, placed with a margin so the
// patch never leaves its cell.
constexpr double patch_cell_km = 150.0;
constexpr double patch_extent_km = 3450.0;  // cells cover +-3450 km, beyond Bedmap2
constexpr double patch_probability = 0.3;
constexpr double patch_jitter_km = 100.0;
constexpr double patch_min_radius_km = 2.0;
constexpr double patch_radius_range_km = 5.0;
constexpr double patch_max_radius_ratio = 0.97;
const int patch_cells = static_cast<int>(2.0 * patch_extent_km / patch_cell_km);

// Seed streams of the different noises.
enum stream : std::uint64_t { coast_phases = 1, height_noise, fine_noise, patch_stream, smb_noise };

double wrap_angle(double a) {
  while (a > pi) a -= 2.0 * pi;
  while (a < -pi) a += 2.0 * pi;
  return a;
}

// Smooth bump of height 1 at 0 that vanishes at +-half_width.
double bump(double angle, double half_width) {
  const double a = std::fabs(wrap_angle(angle));
  if (a >= half_width) return 0.0;
  const double c = std::cos(0.5 * pi * a / half_width);
  return c * c;
}

double gaussian_bump(double angle, double width) {
  const double a = wrap_angle(angle) / width;
  return std::exp(-a * a);
}

double direction_of_sample(int k) { return -pi + 2.0 * pi * k / direction_samples; }

// Slot of patch cell (ci, cj), both from 0, in the table of patch cells.
std::size_t cell_slot(int ci, int cj) {
  return static_cast<std::size_t>(ci) + static_cast<std::size_t>(cj) * static_cast<std::size_t>(patch_cells);
}

// Catmull-Rom interpolation of a periodic table of n values at u in [0, n).
double periodic_spline(const double* v, int n, double u) {
  const int k = static_cast<int>(std::floor(u));
  const double t = u - k;
  const auto at = [&](int i) { return v[((i % n) + n) % n]; };
  const double p0 = at(k - 1), p1 = at(k), p2 = at(k + 1), p3 = at(k + 2);
  return p1 + 0.5 * t * (p2 - p0 + t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0)));
}

double pole_distance_km(double lat_deg) { return to_polar_stereo(0.0, lat_deg).y; }

}  // namespace

ice_sheet::ice_sheet(std::uint64_t seed) : seed_(seed) {
  splitmix64 phases(seed ^ mix64(coast_phases));
  const double harmonic_order[] = {3, 5, 11, 23};
  const double harmonic_amplitude[] = {0.02, 0.015, 0.01, 0.006};
  double phase[4];
  for (double& p : phase) p = phases.uniform(0.0, 2.0 * pi);
  const double fringe_phase_1 = phases.uniform(0.0, 2.0 * pi);
  const double fringe_phase_2 = phases.uniform(0.0, 2.0 * pi);

  double coast_km[coast_sample_count], grounding_km[coast_sample_count];
  for (int k = 0; k < coast_sample_count; ++k) {
    coast_km[k] = coast_shrink * pole_distance_km(coast_samples[k].coast_lat);
    grounding_km[k] = coast_shrink * pole_distance_km(coast_samples[k].grounding_lat);
  }

  body_.resize(direction_samples + 1);
  coast_.resize(direction_samples + 1);
  grounding_.resize(direction_samples + 1);
  for (int k = 0; k <= direction_samples; ++k) {
    const double lon = direction_of_sample(k);
    const double s = std::sin(lon);
    const double c = std::cos(lon);
    const double u = (lon + pi) / (2.0 * pi) * coast_sample_count;
    double shape = 1.0;
    for (int h = 0; h < 4; ++h) shape += harmonic_amplitude[h] * std::sin(harmonic_order[h] * lon + phase[h]);
    double body = periodic_spline(coast_km, coast_sample_count, u) * shape;
    double r = body + peninsula_extra_km * gaussian_bump(lon - peninsula_lon, peninsula_width);
    const auto clamp_to_limits = [&](double radius) {
      if (std::fabs(s) * radius > coast_limit_x) radius = coast_limit_x / std::fabs(s);
      if (std::fabs(c) * radius > coast_limit_y) radius = coast_limit_y / std::fabs(c);
      return radius;
    };
    body = clamp_to_limits(body);
    r = clamp_to_limits(r);
    body_[k] = body;
    coast_[k] = r;

    double shelf = fringe_depth_km * std::max(0.0, std::sin(9.0 * lon + fringe_phase_1)) *
                   std::max(0.0, std::sin(4.0 * lon + fringe_phase_2));
    shelf = std::max(shelf, narrow_shelf_depth_km * bump(lon - narrow_shelf_lon, narrow_shelf_half_width));
    const double embayment = body - periodic_spline(grounding_km, coast_sample_count, u) * shape;
    grounding_[k] = r - std::max(shelf, embayment);
  }
  // Index k = direction_samples is -pi + 2 pi: the same direction as k = 0.
  body_[direction_samples] = body_[0];
  coast_[direction_samples] = coast_[0];
  grounding_[direction_samples] = grounding_[0];

  patch_of_cell_.assign(static_cast<std::size_t>(patch_cells) * patch_cells, -1);
  const std::uint64_t pseed = seed ^ mix64(patch_stream);
  for (int cj = 0; cj < patch_cells; ++cj) {
    for (int ci = 0; ci < patch_cells; ++ci) {
      if (!(hash_unit(pseed, ci, cj, 0) < patch_probability)) continue;
      no_data_patch p;
      p.x_km = -patch_extent_km + (ci + 0.5) * patch_cell_km + (hash_unit(pseed, ci, cj, 1) - 0.5) * patch_jitter_km;
      p.y_km = -patch_extent_km + (cj + 0.5) * patch_cell_km + (hash_unit(pseed, ci, cj, 2) - 0.5) * patch_jitter_km;
      p.radius_km = patch_min_radius_km + patch_radius_range_km * hash_unit(pseed, ci, cj, 3);
      const double ratio = std::hypot(p.x_km, p.y_km) / grounding_radius(p.x_km, p.y_km);
      if (!(ratio < patch_max_radius_ratio)) continue;
      patch_of_cell_[cell_slot(ci, cj)] = static_cast<int>(patches_.size());
      patches_.push_back(p);
    }
  }
}

double ice_sheet::table_value(const std::vector<double>& table, double x_km, double y_km) const {
  const double lon = std::atan2(x_km, y_km);
  const double u = (lon + pi) / (2.0 * pi) * direction_samples;
  int k = static_cast<int>(u);
  k = std::clamp(k, 0, direction_samples - 1);
  const double f = u - k;
  return table[k] + (table[k + 1] - table[k]) * f;
}

double ice_sheet::coast_radius(double x_km, double y_km) const { return table_value(coast_, x_km, y_km); }
double ice_sheet::grounding_radius(double x_km, double y_km) const { return table_value(grounding_, x_km, y_km); }

const no_data_patch* ice_sheet::patch_near(double x_km, double y_km) const {
  const int ci = static_cast<int>(std::floor((x_km + patch_extent_km) / patch_cell_km));
  const int cj = static_cast<int>(std::floor((y_km + patch_extent_km) / patch_cell_km));
  if (ci < 0 || cj < 0 || ci >= patch_cells || cj >= patch_cells) return nullptr;
  const int index = patch_of_cell_[cell_slot(ci, cj)];
  return index < 0 ? nullptr : &patches_[static_cast<std::size_t>(index)];
}

surface_point ice_sheet::at(double x_km, double y_km) const {
  surface_point p;
  const double r = std::hypot(x_km, y_km);
  const double coast = coast_radius(x_km, y_km);
  if (!(r < coast)) return p;
  const double grounding = grounding_radius(x_km, y_km);
  const double noise = value_noise(seed_ ^ mix64(height_noise), x_km, y_km, 60.0) +
                       0.5 * value_noise(seed_ ^ mix64(fine_noise), x_km, y_km, 17.0);
  if (!(r < grounding)) {
    // Floating ice: a little higher near the grounding line.
    const double f = (r - grounding) / std::max(1.0, coast - grounding);
    p.kind = surface_kind::shelf;
    p.height_m = 40.0 + 25.0 * (1.0 - f) + 8.0 * noise;
    return p;
  }
  const double lon = std::atan2(x_km, y_km);
  const double body = table_value(body_, x_km, y_km);
  // Dome over the main body, normalised by its coast so that the height
  // contours follow the coast, and dropping to the grounding line.
  const double s = std::min(1.0, r / body);
  const double u = 1.0 - s * std::cbrt(s);  // 1 - s^(4/3)
  const double profile = std::sqrt(std::sqrt(std::sqrt(u * u * u)));  // u^(3/8)
  const double to_grounding = 1.0 - std::exp(-(grounding - r) / grounding_slope_km);
  const double dx = x_km - summit_x_km;
  const double dy = y_km - summit_y_km;
  const double summit = summit_height_m * std::exp(-(dx * dx + dy * dy) / (summit_radius_km * summit_radius_km));
  double height = ((dome_height_m + east_tilt_m * s * std::cos(lon - east_lon)) * profile + summit) * to_grounding;
  if (r > peninsula_root * body) {
    // Peninsula: a spine along its axis, falling to both coasts and to the
    // tip, faded in over the outer part of the main body so that it rises
    // from the dome without a step.
    const double reach = std::max(r - body, 1.0) / peninsula_extra_km;  // the lobe's half-width follows its bump
    const double half_width = peninsula_width * std::sqrt(std::max(0.0, -std::log(reach)));
    const double lateral_km = r * (half_width - std::fabs(wrap_angle(lon - peninsula_lon)));
    const double fade = std::min(1.0, (r / body - peninsula_root) / (1.0 - peninsula_root));
    height = std::max(height, fade * fade * peninsula_spine_m *
                                  (1.0 - std::exp(-std::max(0.0, lateral_km) / peninsula_slope_km)) * to_grounding);
  }
  p.kind = surface_kind::grounded;
  p.height_m = std::max(lowest_grounded_m, height + margin_height_m + (15.0 + 60.0 * s) * noise);
  const no_data_patch* patch = patch_near(x_km, y_km);
  p.no_data = patch != nullptr && std::hypot(x_km - patch->x_km, y_km - patch->y_km) < patch->radius_km;
  return p;
}

double ice_sheet::accumulation(double x_km, double y_km, const surface_point& p) const {
  if (p.kind == surface_kind::ocean) return 0.0;
  const double noise = value_noise(seed_ ^ mix64(smb_noise), x_km, y_km, 150.0);
  if (p.kind == surface_kind::shelf) return 180.0 + 200.0 * (1.0 + 0.3 * noise);
  const double lon = std::atan2(x_km, y_km);
  const double wet_peninsula = 1.0 + 1.5 * gaussian_bump(lon - peninsula_lon, 0.12);
  return 18.0 + 650.0 * std::exp(-p.height_m / 750.0) * (1.0 + 0.35 * std::sin(lon + 1.0)) * (1.0 + 0.25 * noise) *
                    wet_peninsula;
}

double ice_sheet::summer_melt(double x_km, double y_km, const surface_point& p) const {
  constexpr double melt_ceiling_m = 600.0;  // no melt above this height
  constexpr double melt_at_sea_level = 1800.0;
  if (p.kind == surface_kind::ocean || !(p.height_m < melt_ceiling_m)) return 0.0;
  const double lon = std::atan2(x_km, y_km);
  const double f = 1.0 - std::max(0.0, p.height_m) / melt_ceiling_m;
  return melt_at_sea_level * f * f * (1.0 + 0.8 * gaussian_bump(lon - peninsula_lon, 0.25));
}

}  // namespace make_inputs
