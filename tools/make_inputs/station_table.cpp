/*
 * Writes the synthetic station table and a manifest of the counts the evaluation program should
 * report for it. write_station_table asks one record_maker for each record in order, a planted
 * case at the numbers planted_stride apart and a bulk draw otherwise. It parses the record's texts
 * back as the program does and judges them with program_view, counting the period drops, elevation
 * drops, kept and selected stations. record_maker draws everything from a single splitmix64
 * stream, so the order of its calls fixes every value for a given seed.
 */
#include "station_table.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "polar_stereo.hpp"
#include "prng.hpp"
#include "smb_file.hpp"

namespace make_inputs {

namespace {

// Stations stay this far inside the Bedmap2 grid (+-3333 km), so that the
// program's search window around them never leaves it.
constexpr double domain_limit_km = 3300.0;
// Sea stations: distance beyond the coast, near and far.
constexpr double near_sea_min_km = 1.0;
constexpr double near_sea_max_km = 60.0;
constexpr double far_sea_min_km = 150.0;
constexpr double far_sea_max_km = 900.0;
// With --offshore no station comes closer than this to a candidate pixel.
constexpr float offshore_clearance_km = 40.0f;
// Projected box in which stations on the ice are drawn (the coast lies within).
constexpr double ice_box_x_km = 2700.0;
constexpr double ice_box_y_km = 2000.0;

// Shares of the bulk records.
constexpr double share_grounded = 0.80;
constexpr double share_shelf = 0.08;
constexpr double share_sea_near = 0.07;  // the rest lies far out at sea
constexpr double share_missing_on_ice = 0.12;
constexpr double share_missing_at_sea = 0.30;
constexpr double share_bad_period = 0.08;
constexpr double share_negative_month = 0.03;
constexpr double share_quoted_name = 0.15;
constexpr double share_quoted_method = 0.10;
constexpr double share_odd_layout = 0.005;  // each of split, twelfth value, blank line

// Seed stream of the station draws, apart from those of the ice sheet.
constexpr std::uint64_t station_stream = 0xDA7AC5F0ULL;

// Matches cases 0..30 of planted(), so every planted record hits a named case.
constexpr int planted_count = 31;
// Planted record p (0-based) is record number planted_stride * p + 2.
constexpr int planted_stride = 3;

enum class place { grounded, shelf, sea_near, sea_far };
enum class layout { commas, comma_blank, blanks, split, extra_value };

// Every field is kept as the exact text to be written, so values() reads back what the program
// will read, including the 5-decimal rounding of the position.
struct station_record {
  std::string name;  // as written: bare or quoted
  std::string lat, lon, elevation, obs, method;
  int yr1 = 1990, mm1 = 1, yr2 = 1995, mm2 = 12;
  layout form = layout::commas;
  bool blank_line_before = false;
  xy_km position;

  // The values the program reads from the texts.
  station_values values() const {
    return {std::strtof(lat.c_str(), nullptr), std::strtof(lon.c_str(), nullptr),
            std::strtof(elevation.c_str(), nullptr), yr1, mm1, yr2, mm2};
  }
};

// Reports errno from the failed fopen, fputs or fclose and ends the generator with status 1.
[[noreturn]] void fail(const std::string& path) {
  std::fprintf(stderr, "make_inputs: %s: %s\n", path.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string format(const char* pattern, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, v);
  return buffer;
}

// A quoted text: the quote character itself is written twice.
std::string quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char ch : text) {
    out += ch;
    if (ch == quote) out += quote;
  }
  out += quote;
  return out;
}

std::string render(const station_record& r, int number) {
  const std::string f[11] = {std::to_string(number), r.name, r.lat, r.lon, r.elevation, r.obs, r.method,
                             std::to_string(r.yr1), std::to_string(r.mm1), std::to_string(r.yr2),
                             std::to_string(r.mm2)};
  // Between fields: ",", ", " or two blanks by layout. The split layout puts a newline before
  // field 6 (the method), so the record spans two lines, and extra_value appends a twelfth field.
  const char* separator = r.form == layout::comma_blank ? ", " : r.form == layout::blanks ? "  " : ",";
  std::string line = r.blank_line_before ? "\n" : "";
  for (int k = 0; k < 11; ++k) {
    if (k > 0) line += (r.form == layout::split && k == 6) ? "\n" : separator;
    line += f[k];
  }
  if (r.form == layout::extra_value) line += ",12";
  return line + "\n";
}

class record_maker {
public:
  record_maker(const table_options& options, const ice_sheet& sheet, const program_view& view)
      : options_(options), sheet_(sheet), view_(view), rng_(options.seed ^ mix64(station_stream)) {}

  station_record bulk();
  station_record planted(int which);

private:
  place draw_place();
  xy_km draw(place where);
  xy_km draw_on(surface_kind wanted);
  xy_km draw_at_sea(double min_beyond_coast_km, double max_beyond_coast_km);
  xy_km draw_offshore();
  // A station of the given kind with every value drawn.
  station_record make(place where);
  void locate(station_record& r, const xy_km& p);
  void set_elevation(station_record& r, bool missing);
  void set_obs(station_record& r);
  void set_period(station_record& r, bool bad);
  std::string bulk_name();
  std::string method();

  const table_options& options_;
  const ice_sheet& sheet_;
  const program_view& view_;
  splitmix64 rng_;
  int name_serial_ = 0;
};

// Cumulative thresholds: u below 0.80 is grounded, 0.80..0.88 shelf, 0.88..0.95 near sea, and the
// remaining 5 % far sea.
place record_maker::draw_place() {
  const double u = rng_.uniform();
  if (u < share_grounded) return place::grounded;
  if (u < share_grounded + share_shelf) return place::shelf;
  if (u < share_grounded + share_shelf + share_sea_near) return place::sea_near;
  return place::sea_far;
}

xy_km record_maker::draw(place where) {
  // With --offshore every drawn kind, grounded and shelf too, is replaced by an offshore point;
  // the place draw still used its uniform.
  if (options_.offshore) return draw_offshore();
  switch (where) {
    case place::grounded: return draw_on(surface_kind::grounded);
    case place::shelf: return draw_on(surface_kind::shelf);
    case place::sea_near: return draw_at_sea(near_sea_min_km, near_sea_max_km);
    case place::sea_far: break;
  }
  return draw_at_sea(far_sea_min_km, far_sea_max_km);
}

// Rejection sampling: it returns only once a point of the wanted kind falls in the box.
xy_km record_maker::draw_on(surface_kind wanted) {
  for (;;) {
    const xy_km p{rng_.uniform(-ice_box_x_km, ice_box_x_km), rng_.uniform(-ice_box_y_km, ice_box_y_km)};
    if (sheet_.at(p.x, p.y).kind == wanted) return p;
  }
}

xy_km record_maker::draw_at_sea(double min_beyond_coast_km, double max_beyond_coast_km) {
  for (;;) {
    // x = r sin(lon), y = r cos(lon), as in the projection, so coast_radius gets the coast
    // distance along this direction.
    const double lon = rng_.uniform(-pi, pi);
    const double s = std::sin(lon), c = std::cos(lon);
    const double coast = sheet_.coast_radius(s, c);
    // limit is the distance along the ray to the square edge at ±3300 km: at 45°, 3300 / 0.707 ≈
    // 4667 km. The 1e-9 floor avoids dividing by zero on the axes.
    const double limit = std::min(domain_limit_km / std::max(std::fabs(s), 1e-9),
                                  domain_limit_km / std::max(std::fabs(c), 1e-9));
    const double r = std::min(coast + rng_.uniform(min_beyond_coast_km, max_beyond_coast_km), limit);
    // Clipping to the limit can pull r back to within min_beyond_coast_km of the coast; such
    // draws, and points not over ocean, are drawn again.
    if (r > coast + min_beyond_coast_km && sheet_.at(r * s, r * c).kind == surface_kind::ocean) return {r * s, r * c};
  }
}

// Far-sea draws repeat until no candidate pixel lies within 40 km, judged by the program's own
// single-precision test at the inverse-projected position.
xy_km record_maker::draw_offshore() {
  for (;;) {
    const xy_km p = draw_at_sea(far_sea_min_km, far_sea_max_km);
    const lonlat_deg ll = from_polar_stereo(p.x, p.y);
    if (!view_.near_candidate(static_cast<float>(ll.lat), static_cast<float>(ll.lon), offshore_clearance_km)) return p;
  }
}

void record_maker::locate(station_record& r, const xy_km& p) {
  r.position = p;
  // Only the 5-decimal texts reach the program, so it sees the rounded position rather than p.
  const lonlat_deg ll = from_polar_stereo(p.x, p.y);
  r.lat = format("%.5f", ll.lat);
  r.lon = format("%.5f", ll.lon);
}

// Missing writes missing_elevation. At sea the height is 0..25 m; on ice it is the surface height
// plus bell noise of 5 m deviation, at least 1 m, with 0 or 1 decimals at random.
void record_maker::set_elevation(station_record& r, bool missing) {
  const surface_point p = sheet_.at(r.position.x, r.position.y);
  if (missing) {
    r.elevation = format("%.0f", missing_elevation);
  } else if (p.kind == surface_kind::ocean) {
    r.elevation = format("%.0f", rng_.uniform(0.0, 25.0));
  } else {
    // Survey heights differ a little from the gridded surface.
    r.elevation = format(rng_.chance(0.5) ? "%.0f" : "%.1f", std::max(1.0, p.height_m + 5.0 * rng_.bell()));
  }
}

void record_maker::set_obs(station_record& r) {
  const surface_point p = sheet_.at(r.position.x, r.position.y);
  double mean = 200.0;  // at sea: typical coastal precipitation
  if (p.kind != surface_kind::ocean) {
    const bool in_period = first_kept_year <= r.yr1 && r.yr1 <= r.yr2 && r.yr2 <= last_kept_year;
    // On ice the mean is the long-term mean SMB over the record's own period, or over the whole
    // kept period when the period is invalid.
    mean = mean_annual_smb(sheet_.accumulation(r.position.x, r.position.y, p),
                           sheet_.summer_melt(r.position.x, r.position.y, p), in_period ? r.yr1 : first_kept_year,
                           in_period ? r.yr2 : last_kept_year);
  }
  // bell() is bounded by ±3.46, so the factor stays within about 0.31..1.69.
  r.obs = format("%.1f", mean * (1.0 + 0.2 * rng_.bell()));
}

void record_maker::set_period(station_record& r, bool bad) {
  if (bad) {
    switch (rng_.integer(0, 3)) {
      case 0:  // starts too early
        r.yr1 = rng_.integer(1950, 1986);
        r.yr2 = r.yr1 + rng_.integer(0, 10);
        break;
      case 1:  // ends too late
        r.yr1 = rng_.integer(2005, 2015);
        r.yr2 = rng_.integer(2016, 2020);
        break;
      case 2:  // ends before it starts
        r.yr1 = rng_.integer(1995, 2015);
        r.yr2 = r.yr1 - rng_.integer(1, 5);
        break;
      default:  // a year given as 0
        r.yr1 = rng_.chance(0.5) ? 0 : rng_.integer(1987, 2000);
        r.yr2 = r.yr1 == 0 ? rng_.integer(1990, 2015) : 0;
        break;
    }
  } else {
    // A valid period spans 0..8 years, capped at last_kept_year so the end year never leaves the
    // kept range.
    r.yr1 = rng_.integer(first_kept_year, last_kept_year);
    r.yr2 = std::min(last_kept_year, r.yr1 + rng_.integer(0, 8));
  }
  r.mm1 = rng_.integer(1, 12);
  r.mm2 = rng_.integer(1, 12);
  // In a one-year period the months are ordered so the end is not before the start; the negative
  // months drawn after this are not reordered.
  if (r.yr1 == r.yr2 && r.mm2 < r.mm1) std::swap(r.mm1, r.mm2);
  if (rng_.chance(share_negative_month)) r.mm1 = -rng_.integer(1, 12);
  if (rng_.chance(share_negative_month)) r.mm2 = -rng_.integer(1, 12);
}

std::string record_maker::bulk_name() {
  static const char* const prefixes[] = {"DML", "ITASE", "JARE", "CHINARE", "SPRESO", "VOSTOK",
                                         "TALDICE", "WAIS", "NUS", "EPICA", "LGB", "KM"};
  const std::string prefix = prefixes[rng_.integer(0, static_cast<int>(std::size(prefixes)) - 1)];
  // The serial counts every bulk_name call, planted records included, because they go through
  // make.
  const std::string serial = std::to_string(++name_serial_);
  if (!rng_.chance(share_quoted_name)) return prefix + "-" + serial;
  return quoted(prefix + " site " + serial, rng_.chance(0.8) ? '"' : '\'');
}

std::string record_maker::method() {
  static const char* const methods[] = {"core", "stake", "pit", "GPR", "sonic", "AWS"};
  if (rng_.chance(share_quoted_method)) return quoted("snow pit", '"');
  return methods[rng_.integer(0, static_cast<int>(std::size(methods)) - 1)];
}

// Order matters: locate must come first because elevation and obs read position, and set_period
// must precede set_obs. Moving any draw changes every later value for the same seed.
station_record record_maker::make(place where) {
  station_record r;
  locate(r, draw(where));
  const bool at_sea = sheet_.at(r.position.x, r.position.y).kind == surface_kind::ocean;
  // The missing-elevation chance depends on where the point landed: 30 % at sea, 12 % on ice.
  set_elevation(r, rng_.chance(at_sea ? share_missing_at_sea : share_missing_on_ice));
  set_period(r, rng_.chance(share_bad_period));
  set_obs(r);
  r.name = bulk_name();
  r.method = method();
  const double u = rng_.uniform();
  // The layouts are 70 % commas, 15 % comma_blank and 15 % blanks. split and extra_value then
  // override, each at 0.5 %, and extra_value wins when both hit.
  r.form = u < 0.70 ? layout::commas : u < 0.85 ? layout::comma_blank : layout::blanks;
  if (rng_.chance(share_odd_layout)) r.form = layout::split;
  if (rng_.chance(share_odd_layout)) r.form = layout::extra_value;
  r.blank_line_before = rng_.chance(share_odd_layout);
  return r;
}

station_record record_maker::bulk() { return make(draw_place()); }

station_record record_maker::planted(int which) {
  // Start from an ordinary, valid station on grounded ice with its period
  // inside 1987..2015, then plant the one case.
  station_record r = make(place::grounded);
  r.form = layout::commas;
  r.blank_line_before = false;
  r.yr1 = 1995;
  r.yr2 = 2004;
  r.mm1 = 3;
  r.mm2 = 10;
  // The period and layout are reset, and a fresh non-missing elevation is drawn for the unchanged
  // position.
  set_elevation(r, false);
  // Relocates to a new kind of place and draws the elevation and observation afresh for it.
  const auto move_to = [&](place where, bool missing) {
    locate(r, draw(where));
    set_elevation(r, missing);
    set_obs(r);
  };
  const auto move_to_point = [&](const xy_km& p, bool missing) {
    // Under --offshore the fixed points (patch, pole) give way to a far-sea draw, like every other
    // location.
    if (options_.offshore) return move_to(place::sea_far, missing);
    locate(r, p);
    set_elevation(r, missing);
    set_obs(r);
  };
  switch (which) {
    case 0: r.name = quoted("Dome C, core 2", '"'); break;
    case 1: r.name = quoted("Kohnen station", '\''); r.form = layout::blanks; break;
    case 2: r.name = quoted("Site \"B\" north", '"'); break;
    case 3: r.name = quoted("O'Higgins ridge", '\''); break;
    case 4: r.name = quoted("Traverse 5/6, km 120", '"'); break;
    case 5: r.form = layout::split; break;
    case 6: r.form = layout::extra_value; break;
    case 7: r.blank_line_before = true; r.form = layout::comma_blank; break;
    case 8:
    case 9:
    case 10: move_to(place::grounded, true); break;          // elevation from Bedmap2
    case 11:
    case 12: move_to(place::sea_far, true); break;           // no elevation anywhere: dropped
    case 13: r.yr1 = 1980; r.yr2 = 1990; break;               // starts too early
    case 14: r.yr1 = 2010; r.yr2 = 2016; break;               // ends too late
    case 15: r.yr1 = 2005; r.yr2 = 1999; break;               // ends before it starts
    case 16: r.yr1 = 0; r.yr2 = 1995; break;                  // a year given as 0
    case 17: r.yr1 = first_kept_year; r.mm1 = 1; r.yr2 = last_kept_year; r.mm2 = 12; break;  // the whole period
    case 18: r.mm1 = -3; break;
    case 19: r.mm2 = -3; break;
    case 20: move_to(place::sea_near, false); break;
    case 21: move_to(place::sea_far, false); break;
    case 22:
    case 23: {
      // On a patch without ice data, and just beside one (within the
      // 5 km of the Bedmap2 search); the elevation comes from there.
      const auto& patches = sheet_.patches();
      if (patches.empty()) {
        move_to(place::grounded, true);
        break;
      }
      const no_data_patch& patch = patches[static_cast<std::size_t>(rng_.integer(0, static_cast<int>(patches.size()) - 1))];
      // Case 22 sits on the patch centre; case 23 sits 2 km beyond its radius in +x.
      const double offset = which == 22 ? 0.0 : patch.radius_km + 2.0;
      move_to_point({patch.x_km + offset, patch.y_km}, true);
      break;
    }
    // 0.05° from the pole at longitude 30° east.
    case 24: move_to_point(to_polar_stereo(30.0, -89.95), false); break;  // beside the pole
    case 25:
    case 26: {
      // Longitude one turn off; the program brings it back.
      const double lon = std::strtod(r.lon.c_str(), nullptr);
      // -45.12345 becomes 314.87655, and 120.5 becomes -239.50000.
      r.lon = format("%.5f", lon < 0.0 ? lon + 360.0 : lon - 360.0);
      break;
    }
    // The observation is written in exponent notation.
    case 27: r.obs = "2.5E2"; break;
    case 28:
      r.name = quoted("Long traverse site with a descriptive name that runs on well past the eighty characters kept", '"');
      break;
    case 29: r.obs = "-38.5"; break;  // ablation
    case 30: move_to(place::shelf, true); break;  // elevation and shelf class from Bedmap2
    default: break;
  }
  return r;
}

}  // namespace

station_counts write_station_table(const std::string& path, const table_options& options, const ice_sheet& sheet,
                                   const program_view& view) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) fail(path);
  std::string text = "num,name,lat,lon,elevation,smb,method,year1,month1,year2,month2\n";
  record_maker maker(options, sheet, view);
  station_counts counts;
  // Generation stops after options.records records or once station_capacity stations are kept;
  // dropped records do not count toward the capacity.
  for (int number = 1; number <= options.records && counts.kept < station_capacity; ++number) {
    // Number 8 gives (8 - 2) / 3 = 2 with remainder 0, so planted case 2; for number 1 the
    // remainder is -1 and the record is bulk.
    const int p = (number - 2) / planted_stride;
    const bool is_planted = number >= 2 && (number - 2) % planted_stride == 0 && p < planted_count;
    const station_record r = is_planted ? maker.planted(p) : maker.bulk();
    const station_values v = r.values();
    switch (view.read(v)) {
      case reader_fate::dropped_period: ++counts.dropped_period; break;
      case reader_fate::dropped_elevation: ++counts.dropped_elevation; break;
      case reader_fate::kept:
        ++counts.kept;
        // Only kept stations are tested, at the text-parsed position, whose longitude may lie
        // outside -180..180.
        if (view.near_candidate(v.lat, v.lon, selection_radius_km)) ++counts.selected;
        break;
    }
    // written counts every rendered record, dropped ones included.
    ++counts.written;
    text += render(r, number);
  }
  // The whole table is built in memory and written with one fputs; a failed write or close ends
  // through fail.
  if (std::fputs(text.c_str(), out) == EOF || std::fclose(out) != 0) fail(path);
  return counts;
}

void write_manifest(const std::string& path, const table_options& options, const station_counts& counts) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) fail(path);
  std::fprintf(out, "# station counts that obsmatch should report for data.csv\n");
  std::fprintf(out, "seed %llu\n", static_cast<unsigned long long>(options.seed));
  std::fprintf(out, "offshore %d\n", options.offshore ? 1 : 0);
  std::fprintf(out, "records_written %d\n", counts.written);
  std::fprintf(out, "dropped_period %d\n", counts.dropped_period);
  std::fprintf(out, "dropped_elevation %d\n", counts.dropped_elevation);
  std::fprintf(out, "nb_aws %d\n", counts.kept);
  std::fprintf(out, "nb_aws_after_selection %d\n", counts.selected);
  // ferror reports any failed fprintf above before the file is closed.
  if (std::ferror(out) || std::fclose(out) != 0) fail(path);
}

}  // namespace make_inputs
