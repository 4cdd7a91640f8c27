// obsmatch: evaluation of the model's surface mass balance against station
// observations. No arguments; every input and output lives in the current
// directory. The phases run once each, in this order.
#include <csignal>

#include "daily_cube.hpp"
#include "flush_to_zero.hpp"
#include "freeform_record.hpp"
#include "operator_pauses.hpp"
#include "phases.hpp"
#include "run_stop.hpp"
#include "tables.hpp"

namespace {

void progress(std::string_view text) { write_record(freeform_record() << text); }

// The working tables and the daily cube live until the process ends; held
// here, they stay reachable to the end (a leak checker counts nothing lost).
obsmatch::obsmatch_tables* tables = nullptr;
obsmatch::daily_cube* cube = nullptr;

}  // namespace

int main() {
  using namespace obsmatch;
  // Before anything computes: every later result is under these modes.
  set_flush_to_zero_modes();
  // A write beyond the file-size limit then fails like any other failed
  // write, and is reported, instead of killing the run without a word.
  std::signal(SIGXFSZ, SIG_IGN);

  tables = new obsmatch_tables();
  obsmatch_tables& t = *tables;

  read_obs(t);                     // 1
  prepare_dates_and_angles(t);     // 2
  select_on_mask_grid(t);          // 3
  progress("call stat_grid_def");  // 4
  stat_grid_def(t);                // 5
  progress("end stat_grid_def()"); // 6
  model_grid_step(t);              // 7
  cube = new daily_cube(t.extents.model_ni, t.extents.model_nj);  // 8
  first_operator_pause(t);         // 9
  second_operator_pause(t);        // 10
  fill_daily_cube(t, *cube);       // 11
  extrapol2(t, *cube);             // 12
  progress("end extrapol");        // 13
  write_station_files(t);          // 14
  write_pixel_files(t);            // 15
  print_report(t);                 // 16

  // 17, normal end: every file still open is flushed and closed, status 0;
  // a failure there (standard output, a close) gives its status instead.
  return close_everything();
}
