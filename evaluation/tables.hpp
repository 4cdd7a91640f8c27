// The working tables of obsmatch: the station table, the model grid, the
// mask grid, the statistics grid, the Bedmap2 grids and the fields and
// texts of the main program. They exist for the whole run, zero-filled at
// the start except for four initial texts. The daily cube is separate
// (daily_cube.hpp); it is the only table allocated later.
//
// Extents are those of the real inputs by default; tests may choose small
// ones. Every phase takes its extents from here, never from literals.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "field_2d.hpp"
#include "full_size.hpp"
#include "input_files.hpp"
#include "padded_text.hpp"
#include "run_years.hpp"
#include "text_file.hpp"

namespace obsmatch {

// Sizes of the tables.
struct table_extents {
  int stations = full_size::stations;  // station capacity
  int model_ni = full_size::model_ni;  // model grid, first index x
  int model_nj = full_size::model_nj;
  int mask_ni = full_size::mask_ni;    // mask and statistics grids
  int mask_nj = full_size::mask_nj;
  int bedmap_n = full_size::bedmap_n;  // Bedmap2 grids, n x n at 1 km
};

// Day planes of a year of the daily cube (its years: run_years.hpp).
inline constexpr int day_planes = 366;
// Neighbour slots per station on the model grid.
inline constexpr int neighbours = 4;
inline constexpr std::size_t name_length = 80;
inline constexpr std::size_t file_name_length = 200;

// One value per station slot, indexed from 1.
template <class T>
class station_array {
public:
  station_array(int capacity, const T& init) : values_(static_cast<std::size_t>(capacity), init) {}
  T& operator()(int s) { return values_[static_cast<std::size_t>(s - 1)]; }
  const T& operator()(int s) const { return values_[static_cast<std::size_t>(s - 1)]; }
  int capacity() const { return static_cast<int>(values_.size()); }
  // Station `from`'s value into slot `to`.
  void copy_station(int from, int to) { (*this)(to) = (*this)(from); }
  std::vector<T>& all() { return values_; }
  const std::vector<T>& all() const { return values_; }

private:
  std::vector<T> values_;
};

// Four neighbour slots per station: element (n, s), n fastest.
template <class T>
class neighbour_array {
public:
  explicit neighbour_array(int capacity) : values_(static_cast<std::size_t>(capacity) * neighbours, T{}) {}
  T& operator()(int n, int s) { return values_[static_cast<std::size_t>(n - 1) + neighbours * static_cast<std::size_t>(s - 1)]; }
  const T& operator()(int n, int s) const {
    return values_[static_cast<std::size_t>(n - 1) + neighbours * static_cast<std::size_t>(s - 1)];
  }
  void fill(const T& v) { std::fill(values_.begin(), values_.end(), v); }
  // Station `from`'s four slots into those of station `to`.
  void copy_station(int from, int to) {
    for (int n = 1; n <= neighbours; ++n) (*this)(n, to) = (*this)(n, from);
  }

private:
  std::vector<T> values_;
};

// indic_25_5: the station table. Every per-station field is listed once
// more, with what the selection's compaction does with it, in
// for_each_station_field below; a field added here goes there as well.
struct station_table {
  explicit station_table(int capacity);
  neighbour_array<int> i_pix;     // x (first) index of neighbour n
  neighbour_array<int> j_pix;     // y (second) index of neighbour n
  neighbour_array<float> d_pix;   // km from the station to neighbour n
  station_array<float> a_obs;     // observed SMB; divided by 1000 after the selection
  station_array<padded_text> a_name;  // 80 characters
  station_array<float> a_lon;     // degrees as read, radians after the date step
  station_array<float> a_lat;
  station_array<float> a_sh;      // elevation (m); -9999 = missing on input
  int nb_aws = 0;                 // stations 1..nb_aws are valid
  station_array<int> a_dj1;       // day of year of the start date
  station_array<int> a_dj2;       // day of year of the end date
  station_array<int> a_ndays;     // daily values summed at a neighbour
  station_array<int> a_yr1;
  station_array<int> a_yr2;
  station_array<float> a_mod;     // model SMB over the station's period
  station_array<int> a_mm1;
  station_array<int> a_mm2;
  station_array<int> a_dd1;       // always 1
  station_array<int> a_dd2;       // last day of the end month
  station_array<float> d_stat;    // km to the statistics pixel
  station_array<int> i_stat;      // statistics pixel, first index
  station_array<int> j_stat;      // statistics pixel, second index
  station_array<int> shelf_flag;  // ice class from Bedmap2
  int nb_outside = 0;             // printed in the report; stays 0
};

// What the compaction of the station table after the mask-grid selection
// does with a per-station field.
enum class on_compaction {
  moves,       // filled before the selection: moves with its station
  stays,       // neighbour slots: slot 1 serves the selection alone, and the model grid clears all four
  not_filled,  // filled after the selection: there is nothing to move yet
};

// Calls visit(member, what the compaction does with it) for every
// per-station field of the station table, `member` a pointer to it
// (&station_table::a_obs, ...), in the order of the declarations: the one
// list of the per-station fields.
template <class Visitor>
void for_each_station_field(Visitor&& visit) {
  visit(&station_table::i_pix, on_compaction::stays);
  visit(&station_table::j_pix, on_compaction::stays);
  visit(&station_table::d_pix, on_compaction::stays);
  visit(&station_table::a_obs, on_compaction::moves);
  visit(&station_table::a_name, on_compaction::moves);
  visit(&station_table::a_lon, on_compaction::moves);
  visit(&station_table::a_lat, on_compaction::moves);
  visit(&station_table::a_sh, on_compaction::moves);
  visit(&station_table::a_dj1, on_compaction::moves);
  visit(&station_table::a_dj2, on_compaction::moves);
  visit(&station_table::a_ndays, on_compaction::not_filled);
  visit(&station_table::a_yr1, on_compaction::moves);
  visit(&station_table::a_yr2, on_compaction::moves);
  visit(&station_table::a_mod, on_compaction::not_filled);
  visit(&station_table::a_mm1, on_compaction::moves);
  visit(&station_table::a_mm2, on_compaction::moves);
  visit(&station_table::a_dd1, on_compaction::moves);
  visit(&station_table::a_dd2, on_compaction::moves);
  visit(&station_table::d_stat, on_compaction::not_filled);
  visit(&station_table::i_stat, on_compaction::not_filled);
  visit(&station_table::j_stat, on_compaction::not_filled);
  visit(&station_table::shelf_flag, on_compaction::moves);
}

// param_25: the model grid (first index x).
struct model_grid {
  model_grid(int ni, int nj);
  field_2d m_lon;  // radians after the model-grid step
  field_2d m_lat;
  field_2d m_sh;   // "SH" / 10
  field_2d m_sol;
  field_2d m_ice;  // "ICE", values >= 101 set to 0
  field_2d m_msk;  // 1 where m_ice >= 30
};

// param_10km: the mask grid of the first selection.
struct mask_grid {
  mask_grid(int ni, int nj);
  field_2d m_glm_10km;
  field_2d m_lon_10km;
  field_2d m_lat_10km;
  field_2d m_glm2_10km;
  field_2d m_msk_10km;
};

// para_stat: the statistics grid and its per-pixel sums and means.
struct stat_grid {
  stat_grid(int ni, int nj);
  field_2d s_glm;
  field_2d s_lon;   // radians, not brought into -180..180
  field_2d s_lat;
  field_2d s_sh;
  field_2d s_msk;   // 1 where s_glm >= 1
  std::vector<float> s_x1;  // stay 0
  std::vector<float> s_y1;  // stay 0
  field_2d s_nobs;
  field_2d s_bias;
  field_2d s_obs;
  field_2d s_mod;
  padded_text fnamstat{file_name_length, input_files::mask};
};

// bedmap: Bedmap2 surface height and ice mask with their coordinates (km).
struct bedmap_grids {
  explicit bedmap_grids(int n);
  field_2d b_sh;
  field_2d b_mask;
  std::vector<float> b_x;
  std::vector<float> b_y;
};

// Fields and texts of the main program.
struct main_fields {
  main_fields(const table_extents& e);
  padded_text fnamnc{file_name_length, std::string(file_name_length, '\0')};
  padded_text fnammsk{file_name_length, input_files::model_constants};
  padded_text bool_simu{7, "monthly"};
  padded_text dom{1, "h"};
  field_2d m_var1;  // the current month's "SMB"
  field_2d s_flag;  // per statistics pixel: sum of the stations' classes
  std::vector<float> mx_tmp;  // "XX"
  std::vector<float> my_tmp;  // "YY"
  field_2d xx;
  field_2d yy;
  station_array<float> a_xx;
  station_array<float> a_yy;
};

// The reader's own tables.
struct reader_tables {
  explicit reader_tables(int capacity) : num(capacity, 0) {}
  station_array<int> num;
  padded_text method{name_length, std::string(name_length, '\0')};
};

// Files that stay open from their phase to the end of the run.
struct open_outputs {
  std::unique_ptr<text_file> run_log;                  // "nbsta.dat"
  std::vector<std::unique_ptr<text_file>> to_the_end;  // bin files, bias-pair file
};

struct obsmatch_tables {
  explicit obsmatch_tables(const table_extents& e = table_extents{});
  table_extents extents;
  station_table st;
  model_grid mg;
  mask_grid mk;
  stat_grid sg;
  bedmap_grids bm;
  main_fields mf;
  reader_tables rd;
  int npix = 0;  // pixels holding a station
  open_outputs files;
};

}  // namespace obsmatch
