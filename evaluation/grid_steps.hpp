// The three grids on which stations are placed, step by step: the mask
// grid (first selection of the stations), the statistics grid (one pixel
// per station) and the model grid (four neighbours per station).
//
// Each phase of phases.hpp is: read the grid (cf_read2d), derive its
// fields, search every station, finish. The parts are declared here so
// that they can be run on tables filled in memory; the searches take the
// path of the full scan (search_path::fast in a run).
#pragma once

#include "grid_search.hpp"
#include "station_rules.hpp"
#include "tables.hpp"

namespace obsmatch {

// Station s's position, and its neighbour slot n, in the station table.
inline station_position position_of(const station_table& st, int s) { return {st.a_lon(s), st.a_lat(s)}; }
inline search_slot neighbour_slot(station_table& st, int n, int s) { return {st.d_pix(n, s), st.i_pix(n, s), st.j_pix(n, s)}; }
// The check after a search: (i, j) lies on the ni x nj grid, which the
// indices 0 of a slot that took no pixel do not.
inline bool inside_grid(int i, int j, int ni, int nj) { return i >= 1 && i <= ni && j >= 1 && j <= nj; }

// Neighbour n of station s into slot n, from the distance the slot holds:
// n = 1 the full scan, n >= 2 the window around neighbour n-1 (its pixel
// excluded, distances from its own on), n <= 0 nothing.
void find_neighbour(const nearest_search& full, station_table& st, int n, int s);

// ---- mask grid (select_on_mask_grid) -----------------------------------
// The pole latitude and the selection radius: station_rules.hpp.

// The candidate fields of the mask grid.
search_grid mask_search_grid(const mask_grid& mk);
// Longitude range, pole rule and mask, then radians (LON, LAT, GLM as read).
void derive_mask_grid(mask_grid& mk);
// For every station: slot 1 = 5000 km, then the nearest candidate.
void search_mask_grid(obsmatch_tables& t, search_path path);
// Keeps the stations closer than 20 km, in order, writing each index;
// the new count; a_obs / 1000 in every slot; "nb_aws apres selec".
void keep_selected_stations(obsmatch_tables& t);
// Neighbour slot n of station s on the mask grid: n = 1 the full scan,
// n >= 2 the window around neighbour n-1; n <= 0 nothing. No start
// distance is set and nothing is checked.
void nearste_pixel_10km(obsmatch_tables& t, int n, int s);

// ---- statistics grid (stat_grid_def) -----------------------------------
search_grid stat_search_grid(const stat_grid& sg);
// s_msk from s_glm, then radians (longitudes as the file gives them).
void derive_stat_grid(stat_grid& sg);
// For every station: d_stat = 5000 km, the nearest candidate, the check.
// A station without a pixel is reported and ends the run.
void search_stat_grid(obsmatch_tables& t, search_path path);
// n = 1: the nearest candidate for station s from the distance d_stat(s)
// holds; any other n: nothing.
void nearste_pixel_s(obsmatch_tables& t, int n, int s);

// ---- model grid (model_grid_step) --------------------------------------
// "ICE" at or above this is no ice value and becomes 0.
inline constexpr float ice_reset_threshold = 101.0f;
// "ICE" at or above this makes the pixel part of the model's ice mask.
inline constexpr float ice_mask_threshold = 30.0f;
// "SH" is stored in tenths of the unit of m_sh.
inline constexpr float sh_divisor = 10.0f;

search_grid model_search_grid(const model_grid& mg);
// SH / 10, longitude range, ICE reset and mask, xx and yy, radians.
void derive_model_grid(obsmatch_tables& t);
// a_mod and the neighbour table cleared, then four neighbours per station,
// each checked; a failed neighbour is reported and ends the run.
void search_model_grid(obsmatch_tables& t, search_path path);
// Neighbour n of station s on the model grid (n = 1 full scan, n >= 2
// window), from the distance d_pix(n, s) holds; n <= 0 nothing.
void nearste_pixel(obsmatch_tables& t, int n, int s);

}  // namespace obsmatch
