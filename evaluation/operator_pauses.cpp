/*
 * Prints a record and blocks until the operator sends one line on standard input; the two pauses
 * before the monthly loop each go through it. Reading stops at the first newline, and an input
 * that ends first stops the run.
 */
#include "operator_pauses.hpp"

#include <cerrno>
#include <cstdio>

#include "run_stop.hpp"

namespace obsmatch {

void operator_pause(const freeform_record& record) {
  write_record(record);
  write_record(freeform_record() << "waiting: press Enter to go on");
  flush_standard_output();
  int c;
  // Cleared so that a failed read reports the errno fgetc set, not one left over from earlier.
  errno = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
  }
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
