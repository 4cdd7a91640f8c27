// obsmatch: evaluation of the model's surface mass balance against station
// observations. No arguments; every input and output lives in the current
// directory. The phases run once each, in this order.
#include <csignal>
#include <new>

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
  // Memory for the message and the closers of a run that runs out of it.
  keep_memory_for_stop();

  // What the run is doing, named in the one message that ends it when an
  // allocation fails (a table, a buffer, a text); the daily cube's mapping
  // and the worker threads report their own failures.
  const char* step = "the working tables";
  try {
    tables = new obsmatch_tables();
    obsmatch_tables& t = *tables;

    step = "memory for read_obs";
    read_obs(t);
    prepare_dates_and_angles(t.st);
    step = "memory for the mask-grid selection";
    // The current gridded input is the mask file: the selection reads its grid there.
    t.mf.fnamnc = input_files::mask;
    select_on_mask_grid(t);
    step = "memory for stat_grid_def";
    progress("call stat_grid_def");
    stat_grid_def(t);
    progress("end stat_grid_def()");
    step = "memory for the model grid";
    model_grid_step(t);
    // With the model grid read, the monthly file is the current gridded
    // input: the second pause names it and the monthly loop reads it.
    t.mf.fnamnc = input_files::monthly_smb;
    step = "the daily cube";
    cube = new daily_cube(t.extents.model_ni, t.extents.model_nj);
    step = "memory for the operator pauses";
    first_operator_pause(t);
    second_operator_pause(t);
    step = "memory for the monthly loop";
    fill_daily_cube(t.mf.fnamnc, t.mf.m_var1, *cube);
    step = "memory for extrapol2";
    extrapol2(t.st, t.mg.m_sh, *cube);
    progress("end extrapol");
    step = "memory for the station files";
    write_station_files(t);
    step = "memory for the pixel files";
    write_pixel_files(t);
    step = "memory for the report";
    print_report(t);
  } catch (const std::bad_alloc&) {
    stop_out_of_memory(step);
  }

  // Normal end: every file still open is flushed and closed, status 0; a
  // failure there (standard output, a close) gives its status instead.
  return close_everything();
}
