// obsmatch: evaluation of the model's surface mass balance against station
// observations. No arguments; every input and output lives in the current
// directory.
#include "phases.hpp"
#include "run_sequence.hpp"
#include "run_stop.hpp"
#include "tables.hpp"

int main() {
  // Before anything computes: every later result is under these modes.
  obsmatch::set_flush_to_zero_modes();

  // The working tables live until the process ends.
  obsmatch::obsmatch_tables& t = *new obsmatch::obsmatch_tables();

  obsmatch::read_obs(t);
  obsmatch::prepare_dates_and_angles(t);

  // Normal end: every file still open is flushed and closed, then status 0.
  close_everything();
  return 0;
}
