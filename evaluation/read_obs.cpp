#include "read_obs.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "bedmap_search.hpp"
#include "calendar.hpp"
#include "freeform_reader.hpp"
#include "freeform_record.hpp"
#include "input_files.hpp"
#include "input_shape.hpp"
#include "libKZ_fast.hpp"
#include "output_files.hpp"
#include "phases.hpp"
#include "run_stop.hpp"
#include "text_file.hpp"

namespace obsmatch {

namespace {

// Start and end month given as negative numbers stand for the whole year.
constexpr int first_month = 1;
constexpr int last_month = 12;

// The 11 values of a station record, read into slot i.
std::array<freeform_item, 11> record_items(station_table& st, station_array<int>& num, padded_text& method, int i) {
  return {freeform_item::integer(num(i), "station number"), freeform_item::text(st.a_name(i), "station name"),
          freeform_item::real(st.a_lat(i), "latitude"),     freeform_item::real(st.a_lon(i), "longitude"),
          freeform_item::real(st.a_sh(i), "elevation"),     freeform_item::real(st.a_obs(i), "observed value"),
          freeform_item::text(method, "method"),            freeform_item::integer(st.a_yr1(i), "start year"),
          freeform_item::integer(st.a_mm1(i), "start month"), freeform_item::integer(st.a_yr2(i), "end year"),
          freeform_item::integer(st.a_mm2(i), "end month")};
}

// Filters the record in slot i and completes it from Bedmap2; false when
// the record is dropped.
bool keep_and_complete(station_table& st, int i, const bedmap_grids& bm, const bedmap_projection& projection) {
  if (!(first_cube_year <= st.a_yr1(i) && st.a_yr1(i) <= st.a_yr2(i) && st.a_yr2(i) <= last_cube_year)) return false;
  if (st.a_mm1(i) < 0) st.a_mm1(i) = first_month;
  if (st.a_mm2(i) < 0) st.a_mm2(i) = last_month;
  st.a_dd1(i) = 1;
  st.a_dd2(i) = period_end_day(st.a_yr2(i), st.a_mm2(i));

  // One search gives both the missing elevation and the ice class.
  float x = 0.0f;
  float y = 0.0f;
  projection.project(st.a_lat(i), st.a_lon(i), x, y);
  const std::optional<bedmap_pixel> pixel = bedmap2_search(bm, x, y);
  if (st.a_sh(i) == missing_elevation) {
    if (pixel) st.a_sh(i) = bm.b_sh(pixel->c, pixel->r);
    if (st.a_sh(i) == missing_elevation) return false;
  }
  st.shelf_flag(i) = pixel ? ice_class(bm.b_mask(pixel->c, pixel->r)) : 0;
  return true;
}

}  // namespace

int period_end_day(int yr, int mm) {
  // Ending every period on the 31st would carry a 30-day month (or
  // February) into the next month's days of the year.
  if (mm >= first_month && mm <= last_month) return static_cast<int>(day_in_month(yr, static_cast<float>(mm)));
  return 31;
}

void open_run_log(obsmatch_tables& t) {
  t.files.run_log = std::make_unique<text_file>(output_files::run_log, text_file::disposition::replace);
}

void load_bedmap2(obsmatch_tables& t) {
  const padded_text file(file_name_length, input_files::bedmap2);
  const int n = t.extents.bedmap_n;
  require_input_shape(file, "x", vector_shape(n));
  require_input_shape(file, "y", vector_shape(n));
  require_input_shape(file, "sh", grid_shape(n, n));
  require_input_shape(file, "icemask", grid_shape(n, n));
  fieldio::cf_read2d(file, "x", 1, n, 1, 1, t.bm.b_x);
  fieldio::cf_read2d(file, "y", 1, n, 1, 1, t.bm.b_y);
  fieldio::cf_read2d(file, "sh", 1, n, n, 1, t.bm.b_sh.span());
  fieldio::cf_read2d(file, "icemask", 1, n, n, 1, t.bm.b_mask.span());
}

void read_station_table(obsmatch_tables& t) {
  station_table& st = t.st;
  const int capacity = t.extents.stations;
  std::fill(st.shelf_flag.all().begin(), st.shelf_flag.all().end(), 0);

  text_file data(input_files::stations, text_file::disposition::old_file);
  freeform_reader reader(data);
  if (!reader.skip_line())
    stop_input_error(input_files::stations, "the file is empty: no header line", failed_run_status);

  const bedmap_projection projection;
  // A record past the capacity is read into a scratch slot, so that the
  // table is left as it is when that record turns out to be kept.
  std::unique_ptr<station_table> spare;
  std::unique_ptr<station_array<int>> spare_num;

  int i = 1;
  while (true) {
    const bool past_capacity = i > capacity;
    if (past_capacity && !spare) {
      spare = std::make_unique<station_table>(1);
      spare_num = std::make_unique<station_array<int>>(1, 0);
    }
    station_table& target = past_capacity ? *spare : st;
    station_array<int>& num = past_capacity ? *spare_num : t.rd.num;
    const int slot = past_capacity ? 1 : i;

    if (!reader.read(record_items(target, num, t.rd.method, slot))) break;
    if (!keep_and_complete(target, slot, t.bm, projection)) continue;
    if (past_capacity)
      stop_input_error(std::string(input_files::stations) + ", line " + std::to_string(data.lines_read()),
                       "more station records to keep than the station table holds (" + std::to_string(capacity) + ")",
                       failed_run_status);

    write_record(freeform_record() << i << t.rd.num(i) << st.a_name(i).trimmed() << st.shelf_flag(i));
    ++i;
  }
  st.nb_aws = i - 1;

  write_record(freeform_record() << "nbr obs :" << st.nb_aws << "vs obs dep: " << capacity);
  write_record(*t.files.run_log, freeform_record() << "nbr obs apres lecture :" << st.nb_aws << "vs obs dep: " << capacity);
  data.close();
}

void read_obs(obsmatch_tables& t) {
  open_run_log(t);
  write_record(freeform_record() << "lecture " << input_files::bedmap2);
  load_bedmap2(t);
  read_station_table(t);
}

}  // namespace obsmatch
