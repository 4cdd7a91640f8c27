// The phases of a run, in the order of the run sequence. Each phase works
// on the tables it receives; the run sequence in make_KOVLA.cpp calls them.
#pragma once

#include "tables.hpp"
#include "worker_team.hpp"

namespace obsmatch {

class daily_cube;

// Step 1: the station reader ("data.csv", "bedmap2.nc"); creates the run log.
void read_obs(obsmatch_tables& t);
// Step 2: nb_outside, days of the year, longitude range, angles to radians.
void prepare_dates_and_angles(obsmatch_tables& t);
// Step 3: mask-grid selection and compaction of the station table.
void select_on_mask_grid(obsmatch_tables& t);
// Step 5: the statistics grid and each station's statistics pixel.
void stat_grid_def(obsmatch_tables& t);
// Step 7: the model grid and each station's four model neighbours.
void model_grid_step(obsmatch_tables& t);
// Step 11: the monthly loop filling the daily cube, its writes on
// `threads` threads (1: all on the calling thread); the cube is the same
// for every number of threads.
void fill_daily_cube(obsmatch_tables& t, daily_cube& cube, unsigned threads = default_thread_count());
// Step 12: the model value at every station, the sums on `threads` threads;
// the values are the same for every number of threads.
void extrapol2(obsmatch_tables& t, const daily_cube& cube, unsigned threads = default_thread_count());
// Step 14: station files, journal, pixel sums, station elevation-bin files.
void write_station_files(obsmatch_tables& t);
// Step 15: pixel means and files, run log closed, bias and count grids.
void write_pixel_files(obsmatch_tables& t);
// Step 16: the statistics report.
void print_report(const obsmatch_tables& t);

}  // namespace obsmatch
