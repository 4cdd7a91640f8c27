// obsmatch: evaluation of the model's surface mass balance against station
// observations. No arguments; every input and output lives in the current
// directory. The phases run once each, in this order.
#include <csignal>

#include "daily_cube.hpp"
#include "flush_to_zero.hpp"
#include "freeform_record.hpp"
#include "input_files.hpp"
#include "operator_pauses.hpp"
#include "phases.hpp"
#include "run_stop.hpp"
#include "standard_descriptors.hpp"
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
  // Its failure messages say "obsmatch:" whatever name it was started under.
  set_program_name("obsmatch");
  // Before anything opens a file: a closed standard descriptor would be
  // handed to the first file opened (the run log would take the progress
  // records). Nothing here computes, so the floating-point modes that
  // follow still come before every computation of the run.
  open_closed_standard_descriptors();
  // Before anything computes: every later result is under these modes.
  set_flush_to_zero_modes();
  // A write beyond the file-size limit then fails like any other failed
  // write, and is reported, instead of killing the run without a word.
  std::signal(SIGXFSZ, SIG_IGN);

  tables = new obsmatch_tables();
  obsmatch_tables& t = *tables;

  read_obs(t);
  prepare_dates_and_angles(t.st);
  // The current gridded input is the mask file: the selection reads its grid there.
  t.mf.fnamnc = input_files::mask;
  select_on_mask_grid(t);
  progress("call stat_grid_def");
  stat_grid_def(t);
  progress("end stat_grid_def()");
  model_grid_step(t);
  // With the model grid read, the monthly file is the current gridded
  // input: the second pause names it and the monthly loop reads it.
  t.mf.fnamnc = input_files::monthly_smb;
  cube = new daily_cube(t.extents.model_ni, t.extents.model_nj);
  first_operator_pause(t);
  second_operator_pause(t);
  fill_daily_cube(t.mf.fnamnc, t.mf.m_var1, *cube);
  extrapol2(t.st, t.mg.m_sh, *cube);
  progress("end extrapol");
  write_station_files(t);
  write_pixel_files(t);
  print_report(t);

  // Normal end: every file still open is flushed and closed, status 0; a
  // failure there (standard output, a close) gives its status instead.
  return close_everything();
}
