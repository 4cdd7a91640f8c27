/*
 * Holds the main program's own steps of the run sequence: the processor modes set at start-up, the
 * date and angle step, and the operator pauses. prepare_dates_and_angles turns the degree fields
 * into radians in place, so it must run exactly once, after the station reader. Each pause writes
 * its record, then blocks until a line is read from standard input.
 */
#include "run_sequence.hpp"

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cerrno>
#include <cstdio>

#include "calendar.hpp"
#include "phases.hpp"
#include "run_stop.hpp"

namespace obsmatch {

namespace {

constexpr float half_turn_deg = 180.0f;
constexpr float full_turn_deg = 360.0f;

}  // namespace

void set_flush_to_zero_modes() {
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
}

float longitude_in_range(float lon_deg) {
  float lon = lon_deg;
  // At most one correction each way: -190 gives 170 and 200 gives 160, but 900 only becomes 540.
  if (lon < -half_turn_deg) lon = lon + full_turn_deg;
  if (lon > half_turn_deg) lon = lon - full_turn_deg;
  return lon;
}

void prepare_dates_and_angles(station_table& st) {
  st.nb_outside = 0;
  for (int i = 1; i <= st.nb_aws; ++i) {
    st.a_dj1(i) = conversion_date(st.a_yr1(i), st.a_mm1(i), st.a_dd1(i));
    st.a_dj2(i) = conversion_date(st.a_yr2(i), st.a_mm2(i), st.a_dd2(i));
    st.a_lon(i) = longitude_in_range(st.a_lon(i));
  }
  // Every slot, valid or not: later phases only read the valid ones.
  for (float& lon : st.a_lon.all()) lon = to_radians(lon);
  for (float& lat : st.a_lat.all()) lat = to_radians(lat);
}

void operator_pause(const freeform_record& record) {
  write_record(record);
  write_record(freeform_record() << "waiting: press Enter to go on");
  flush_standard_output();
  int c;
  // Cleared so that a read error reports the errno set by fgetc, not an earlier value.
  errno = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
  }
  // EOF without a line end: ferror tells a failed read apart from input that simply ended.
  if (c == EOF) {
    if (std::ferror(stdin)) stop_platform_error("standard input", errno);
    stop_input_error("standard input", "ended before the operator pressed Enter", failed_run_status);
  }
}

void first_operator_pause(const obsmatch_tables& t) {
  operator_pause(freeform_record() << t.mf.bool_simu.trimmed());
}

void second_operator_pause(const obsmatch_tables& t) {
  operator_pause(freeform_record() << t.mf.fnamnc.trimmed() << first_monthly_record << first_monthly_file_year
                                   << first_cube_year);
}

}  // namespace obsmatch
