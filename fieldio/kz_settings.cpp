/*
 * Keeps the library's settings record and the run's first-reset flag as function-local statics,
 * changes the record by name through KZparam, and turns caller texts into netCDF names and output
 * records. KZparam's reset gives the defaults only while LSTART() is still true or when its value
 * exceeds 0.5, so the first_call_reset that opens and creations make sets defaults once without
 * undoing values set later. varsize finds where a blank-padded name ends; varsize_cut, message and
 * handle_err build on it and on write_record.
 */
#include "kz_settings.hpp"

#include <netcdf.h>

#include <cmath>
#include <string>

#include "libKZ_fast.hpp"
#include "run_stop.hpp"

namespace fieldio {

namespace {

// Single-precision values nearest to 10^21, -10^20 and 10^20.
constexpr float default_novar_replace = 1.0E21f;
constexpr float default_valid_min = -1.0E20f;
constexpr float default_valid_max = 1.0E20f;
constexpr int default_novar_warning = 2;

// Longest text varsize works on; the result is at most 510.
constexpr std::size_t varsize_work_length = 512;
constexpr int varsize_max = 510;
// varsize looks for three blanks in a row; the last run it tries starts
// three positions before the end of the work text (0-based 509).
constexpr std::size_t blank_run_length = 3;
constexpr int last_blank_run_start = static_cast<int>(varsize_work_length - blank_run_length);
static_assert(last_blank_run_start == 509);

}  // namespace

// Created on the first call and shared by every caller, so all routines see one record.
kz_settings& kzparams() {
  static kz_settings settings;
  return settings;
}

// Starts true; only the reset branch of KZparam sets it false.
bool& LSTART() {
  static bool never_reset = true;
  return never_reset;
}

// Value 0 resets only while LSTART() is true, so repeated opens keep settings changed through
// KZparam.
void first_call_reset() { KZparam("RESET_PARAMS_", 0.0f); }

void message(std::initializer_list<std::string_view> texts) {
  std::string joined;
  for (std::string_view t : texts) joined += t;
  freeform_record record;
  record << std::string_view(joined);
  write_record(record);
}

void message(const freeform_record& record) { write_record(record); }

void KZparam(const padded_text& PARname, float PARvalue) {
  kz_settings& s = kzparams();
  const std::string_view name = PARname.view();
  auto is = [&](std::string_view setting) { return padded_text::same_text(name, setting); };
  if (is("RESET_PARAMS_")) {
    // A value above 0.5 forces the defaults back at any time, e.g. 1.0 resets while 0.5 does not.
    if (LSTART() || PARvalue > 0.5f) {
      s.novar_replace = default_novar_replace;
      s.novar_warning = default_novar_warning;
      s.read_warn_on = 0;
      s.read_min_warn = 0.0f;
      s.read_max_warn = 0.0f;
      s.valid_range_min = default_valid_min;
      s.valid_range_max = default_valid_max;
      LSTART() = false;
    }
  } else if (is("NOVAR_REPLACE")) {
    s.novar_replace = PARvalue;
  } else if (is("NOVAR_WARNING")) {
    s.novar_warning = static_cast<int>(std::lround(PARvalue));  // halves away from zero
  } else if (is("VALID_RANGE_MIN")) {
    s.valid_range_min = PARvalue;
  } else if (is("VALID_RANGE_MAX")) {
    s.valid_range_max = PARvalue;
  } else if (is("READOVER_WARN")) {
    // One value sets both bounds, e.g. 5 gives -5..5, and turns the warning on.
    s.read_min_warn = -PARvalue;
    s.read_max_warn = PARvalue;
    s.read_warn_on = 1;
  } else if (is("READ_MIN_WARN")) {
    s.read_min_warn = PARvalue;
    s.read_warn_on = 1;
  } else if (is("READ_MAX_WARN")) {
    s.read_max_warn = PARvalue;
    s.read_warn_on = 1;
  } else {
    // An unknown name writes two records and changes nothing; the run goes on.
    message({"KZparam (libKZ) Error: "});
    message({"  parameter undefined:", name});
  }
}

int varsize(const padded_text& TEXT) {
  if (TEXT.length() > varsize_work_length)
    stop_input_error("varsize", "text longer than 512 characters", failed_run_status);
  // Blank padding to 512 makes a name ending near the end still meet three blanks, e.g. "ab" gives
  // work "ab   ..." and blank3(2) returns 2.
  std::string work(varsize_work_length, ' ');
  work.replace(0, TEXT.length(), TEXT.view());
  auto blank3 = [&](std::size_t from) {  // 0-based position of the first of three
    return work[from] == ' ' && work[from + 1] == ' ' && work[from + 2] == ' ';
  };
  // Three leading blanks mean an empty name: length 0.
  if (blank3(0)) return 0;
  // k is both the 0-based start of the run and the count of characters before it, e.g. "T2M   X"
  // returns 3.
  for (int k = 1; k <= last_blank_run_start; ++k)
    if (blank3(static_cast<std::size_t>(k))) return k;
  // Reached only when no run of three blanks starts at 0..509.
  return varsize_max;
}

void require_values(std::string_view routine, std::size_t have, std::size_t need) {
  if (have < need) stop_input_error(routine, "array smaller than its stated extents", failed_run_status);
}

// Example: box_values(10, 0, 3) = 10 * 1 * 3 = 30.
std::size_t box_values(int a, int b, int c) {
  auto at_least_1 = [](int n) { return static_cast<std::size_t>(n < 1 ? 1 : n); };
  return at_least_1(a) * at_least_1(b) * at_least_1(c);
}

std::string varsize_cut(const padded_text& text) {
  return std::string(text.first(static_cast<std::size_t>(varsize(text))));
}

void report_nc_failure(const padded_text& ROUTINE, int STATUS) {
  message({"IN ROUTINE ", ROUTINE.view()});
  // The netCDF message is padded or cut to 80 characters.
  message({padded_text(80, nc_strerror(STATUS)).view()});
}

void handle_err(const padded_text& ROUTINE, int STATUS) {
  // Success returns without output; any other status reports and ends the run.
  if (STATUS == NC_NOERR) return;
  report_nc_failure(ROUTINE, STATUS);
  stop_run("Stopped");
}

}  // namespace fieldio
