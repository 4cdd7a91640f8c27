// What the field writer KZwrite and the level writer KZlwrite share: the
// variable's dimensions, the box built from a role table, the checks of the
// box against the file with their warning records, the one write of the box,
// and the upkeep of "actual_range" and of the per-level range variable.
//
// The two writers differ only in data: their routine name and message
// heads (`writer_texts`), their role tables and how they pick levels.
//
// Dimensions and boxes are in array order, 1-based: dimension 1 is x, the
// variable's last netCDF dimension. The netCDF calls take them reversed
// and 0-based; that conversion happens here only.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "field_2d.hpp"
#include "kz_settings.hpp"
#include "padded_text.hpp"

namespace fieldio::write_common {

// netCDF's default fill value for floats: an "actual_range" never set.
inline constexpr float unset_range = 9.96921E36f;

// The texts and the one rule by which the two writers' reports differ.
struct writer_texts {
  std::string_view routine;                  // in "IN ROUTINE " reports
  std::string_view warning;                  // first record of a dimension warning
  std::string_view time_error;               // first record of the time-index error
  std::span<const std::string_view> rank_error;  // records of an unserved rank
  // A field longer than the file along the unlimited dimension extends it
  // (KZwrite) instead of being cut (KZlwrite).
  bool unlimited_extends;
};

enum class role { x, y, level, time };

// The roles of a variable's dimensions, in array order, for one rank.
struct role_list {
  int rank;
  std::array<role, max_rank> roles;
};

// A dimension name before it is read: 20 blanks (assignment keeps the length).
inline padded_text blank_name() { return padded_text(dim_name_width, ""); }

// A variable's dimensions in array order (entries 1..rank used; index 0 unused).
struct var_dims {
  int varid = -1;
  int rank = 0;
  std::array<int, max_rank + 1> id{};
  std::array<int, max_rank + 1> size{};   // current length; compared as signed 32-bit
  std::array<padded_text, max_rank + 1> name{blank_name(), blank_name(), blank_name(), blank_name(), blank_name()};
  int unlimited = -1;                      // the dataset's unlimited dimension, -1 none
};

// The box of one write: start and count (1-based, array order), the
// dimensions compared with the field's extents, the time and level slots
// (0 = none), and the extents of VAR over which the ranges are kept.
struct write_box {
  int rank = 0;
  std::array<int, max_rank + 1> start{};
  std::array<int, max_rank + 1> count{};
  std::array<bool, max_rank + 1> compared{};
  int time_slot = 0;
  int level_slot = 0;
  std::array<int, 4> scan{};               // scan[1..3]: extents of VAR's indices i, j, k
};

// The variable's id by its name cut with varsize; nothing when the lookup
// fails for any reason (the writers then return silently).
std::optional<int> find_variable(int ncid, const padded_text& VARname);

// Rank, dimension ids, names and lengths (the first four in array order);
// a failure is reported as handle_err does for texts.routine.
var_dims read_dims(int ncid, int varid, const writer_texts& texts);

// Ends the run with texts.rank_error and no stop text.
[[noreturn]] void stop_on_rank(const writer_texts& texts);

// The box for the given roles. x takes NI entries, y NJ, time one entry at
// ITIME; level takes all NLEV entries from 1 when no `level` is given (and
// is then compared with the file), else the one entry `level`, whatever its
// value (one of 0 or less is refused by netCDF at the write).
write_box make_box(const role_list& roles, int NI, int NJ, int NLEV, int ITIME, std::optional<int> level);

// Compares each compared dimension with the box: a shorter field gets the
// "has an empty part." warning; a longer one is cut to the file's length
// (count and scan extent) with the " will be truncated." warning on every
// cut, except along the unlimited dimension when texts.unlimited_extends.
void check_extents(const var_dims& dims, write_box& box, const padded_text& VARname, const writer_texts& texts);

// Ends the run (no stop text) when ITIME lies beyond a fixed time dimension.
void check_time_index(const var_dims& dims, const write_box& box, int ITIME, const writer_texts& texts);

// One write of the box from VAR(1,1,1) with VAR's strides (1, NI, NI*NJ):
// the file position start + (i-1, j-1, k-1) receives VAR(i, j, k). A box
// cut short of VAR's rows goes through a scratch buffer (nc_box.hpp).
void put_box(int ncid, const var_dims& dims, const write_box& box, const field_3d_view& VAR,
             const writer_texts& texts);

// Folds VAR(1:si, 1:sj, 1:sk) into "actual_range" through the filter of
// "valid_range" (or the settings' valid range). Skipped when the variable
// has no readable two-value "actual_range".
void update_actual_range(int ncid, int varid, const field_3d_view& VAR, int si, int sj, int sk,
                         const writer_texts& texts);

// The per-level range variable of VARname, named VARname (cut) + "_range";
// nothing when there is none, or when that name would not fit its 30
// characters (the upkeep is then skipped).
std::optional<int> find_level_range_variable(int ncid, const padded_text& VARname);

// Widens the stored pairs (minimum, maximum) of file levels first..first+n-1
// by the planes 1..n of VAR(1:si, 1:sj, :), without filter. The pairs go
// through a table of `table_rows` rows (at least n), read and written back
// in one call each. A pair whose minimum equals its maximum (fresh, or left
// by a constant field) is first rebuilt from VAR(1,1,k).
void update_level_pairs(int ncid, int id, int first, int n, int table_rows, const field_3d_view& VAR, int si,
                        int sj, const writer_texts& texts);

}  // namespace fieldio::write_common
