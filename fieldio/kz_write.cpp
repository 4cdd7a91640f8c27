// KZwrite: one time step of a float variable, all its levels at once, in
// one write, with the upkeep of "actual_range" and of the per-level
// range variable.
#include "kz_settings.hpp"
#include "kz_write_common.hpp"
#include "libKZ_fast.hpp"

namespace fieldio {

namespace {

using write_common::role;

constexpr std::string_view rank_error[] = {"KZwrite ERROR : data field dimension ?"};

constexpr write_common::writer_texts texts{
    .routine = "KZwrite",
    .warning = "KZwrite - WARNING: ",
    .time_error = "KZwrite - ERROR:   ",
    .rank_error = rank_error,
    .unlimited_extends = true,
};

// The per-level upkeep keeps its pairs in a table of this many rows; a
// field of as many levels or more gets none.
constexpr int level_table_rows = 500;

// When a role list applies, besides the rank.
enum class when { always, one_level, one_row_along_time, one_value };

struct role_row {
  when condition;
  write_common::role_list roles;
};

// First matching row wins; only the rank-2 case looks at a name.
constexpr role_row role_table[] = {
    {when::always, {4, {role::x, role::y, role::level, role::time}}},
    {when::one_level, {3, {role::x, role::y, role::time}}},
    {when::always, {3, {role::x, role::y, role::level}}},
    {when::one_row_along_time, {2, {role::x, role::time}}},
    {when::always, {2, {role::x, role::y}}},
    {when::one_value, {1, {role::time}}},
    {when::always, {1, {role::x}}},
};

// Only the first four letters of dimension 2's name count.
bool named_time(const padded_text& name) { return name.first(4) == "time"; }

const write_common::role_list* pick_roles(const write_common::var_dims& dims, int NI, int NJ, int NLEV) {
  for (const role_row& row : role_table) {
    if (row.roles.rank != dims.rank) continue;
    const bool applies = row.condition == when::always ||
                         (row.condition == when::one_level && NLEV == 1) ||
                         (row.condition == when::one_row_along_time && NJ == 1 && named_time(dims.name[2])) ||
                         (row.condition == when::one_value && NI == 1);
    if (applies) return &row.roles;
  }
  return nullptr;
}

}  // namespace

void KZwrite(int FILEid, const padded_text& VARname, int ITIME, int NI, int NJ, int NLEV, std::span<const float> VAR) {
  const auto varid = write_common::find_variable(FILEid, VARname);
  if (!varid) return;
  require_values(texts.routine, VAR.size(), box_values(NI, NJ, NLEV));
  const write_common::var_dims dims = write_common::read_dims(FILEid, *varid, texts);
  const write_common::role_list* roles = pick_roles(dims, NI, NJ, NLEV);
  if (roles == nullptr) write_common::stop_on_rank(texts);

  write_common::write_box box = write_common::make_box(*roles, NI, NJ, NLEV, ITIME, std::nullopt);
  write_common::check_extents(dims, box, VARname, texts);
  write_common::check_time_index(dims, box, ITIME, texts);

  const field_3d_view field(VAR, NI, NJ, NLEV);
  write_common::put_box(FILEid, dims, box, field, texts);
  write_common::update_actual_range(FILEid, *varid, field, box.scan[1], box.scan[2], box.scan[3], texts);
  if (dims.rank != 4 || NLEV >= level_table_rows) return;
  // A level cut from the box makes the read of NLEV pairs fail, so every
  // level whose pair is kept was also written.
  if (const auto id = write_common::find_level_range_variable(FILEid, VARname))
    write_common::update_level_pairs(FILEid, *id, 1, NLEV, level_table_rows, field, box.scan[1], box.scan[2], texts);
}

}  // namespace fieldio
