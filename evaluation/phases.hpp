// The phases of a run, in the order of the run sequence (make_KOVLA.cpp).
// Each declaration says what its phase reads and writes: sub-tables and
// fields of obsmatch_tables (tables.hpp), files in the current directory
// (input_files.hpp; output_files.hpp, the names here with dom "h") and
// standard output. A phase given only some sub-tables touches nothing else.
#pragma once

#include "tables.hpp"
#include "worker_team.hpp"

namespace obsmatch {

class daily_cube;

// The station reader.
// reads:  "data.csv", "bedmap2.nc"; extents.stations, extents.bedmap_n.
// writes: "nbsta.dat", created with the counts and left open in
//         files.run_log; bm; st: the fields of each kept record, a_dd1,
//         a_dd2, shelf_flag, nb_aws; rd; standard output.
void read_obs(obsmatch_tables& t);

// Days of the year, longitude range, then angles to radians in every slot.
// reads:  nb_aws, a_yr1, a_mm1, a_dd1, a_yr2, a_mm2, a_dd2, a_lon, a_lat.
// writes: nb_outside (0), a_dj1, a_dj2, a_lon, a_lat.
void prepare_dates_and_angles(station_table& st);

// Mask-grid selection and compaction of the station table.
// reads:  mf.fnamnc (the mask file) and its "LON", "LAT", "GLM";
//         extents.mask_ni, extents.mask_nj; st.nb_aws, a_lon, a_lat.
// writes: mk; st: slot 1 of d_pix, i_pix, j_pix, the fields that move on
//         compaction, nb_aws, a_obs / 1000 in every slot; standard output;
//         a record in files.run_log.
void select_on_mask_grid(obsmatch_tables& t);

// The statistics grid and each station's statistics pixel.
// reads:  sg.fnamstat and its "LON", "LAT", "GLM"; extents.mask_ni,
//         extents.mask_nj; st.nb_aws, a_lon, a_lat, a_name.
// writes: sg.s_lon, s_lat, s_glm, s_msk; st.d_stat, i_stat, j_stat;
//         standard output (a failed search ends the run).
void stat_grid_def(obsmatch_tables& t);

// The model grid and each station's four model neighbours.
// reads:  mf.fnammsk and its "LON", "LAT", "SOL", "SH", "ICE", "XX", "YY";
//         extents.model_ni, extents.model_nj; st.nb_aws, a_lon, a_lat,
//         a_name.
// writes: mg; mf.mx_tmp, my_tmp, xx, yy, a_xx, a_yy;
//         st.a_mod (cleared), i_pix, j_pix, d_pix; standard output (a failed
//         search ends the run).
void model_grid_step(obsmatch_tables& t);

// The monthly loop filling the daily cube, its writes on `threads` threads
// (1: all on the calling thread); the cube is the same for every number of
// threads. m_var1 and the cube have the model grid's extents.
// reads:  "SMB" of `monthly_file`, records 97 (January 1987) to 444.
// writes: m_var1 (the current month); every day plane of `cube`; standard
//         output.
void fill_daily_cube(const padded_text& monthly_file, field_2d& m_var1, daily_cube& cube,
                     unsigned threads = default_thread_count());

// The model value at every station, the sums on `threads` threads; the
// values are the same for every number of threads.
// reads:  `cube`; m_sh (the model grid's) at each station's neighbour 1;
//         st.nb_aws, i_pix, j_pix, d_pix, a_yr1, a_dj1, a_yr2, a_dj2,
//         a_name, a_sh, a_obs.
// writes: st.a_ndays, a_mod; standard output.
void extrapol2(station_table& st, const field_2d& m_sh, const daily_cube& cube,
               unsigned threads = default_thread_count());

// Station files, journal, pixel sums, station elevation-bin files.
// reads:  st.nb_aws, a_name, a_obs, a_mod, a_sh, i_stat, j_stat, shelf_flag;
//         mf.dom, a_xx, a_yy.
// writes: "QALdata_h.dat1", ".dat2", ".jnl"; the "Obsbin_h" files, left open
//         in files.to_the_end; sg.s_nobs, s_bias, s_mod, s_obs, s_sh (sums
//         per pixel); mf.s_flag.
void write_station_files(obsmatch_tables& t);

// Pixel means and files, run log closed, bias and count grids.
// reads:  sg (the sums, s_lon, s_lat, s_x1, s_y1 and the pixel selection);
//         mf.s_flag, mf.dom.
// writes: sg.s_bias, s_mod, s_obs, s_sh (means); npix; "QALdata_h.dat3";
//         "QALbias_h2.dat", left open in files.to_the_end; the "Pixbin_h"
//         files; standard output; the last record of files.run_log, which
//         is closed; "bias_h.dat", "nbobs_h.dat".
void write_pixel_files(obsmatch_tables& t);

// The statistics report.
// reads:  st.nb_aws, nb_outside, a_obs, a_mod; sg (the means and the pixel
//         selection); npix; mf.fnammsk.
// writes: standard output.
void print_report(const obsmatch_tables& t);

}  // namespace obsmatch
