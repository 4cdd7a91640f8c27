// KZlwrite: one level of one time step of a float variable, a horizontal
// slice, with the upkeep of "actual_range" and of the level's pair in the
// per-level range variable.
#include "kz_settings.hpp"
#include "kz_write_common.hpp"
#include "libKZ_fast.hpp"
#include "run_stop.hpp"

namespace fieldio {

namespace {

using write_common::role;

constexpr std::string_view rank_error[] = {"KZlwrite ERROR : data field dimension ?",
                                           "  NB: KZlwrite = only for (2 or) 3D +time."};

constexpr write_common::writer_texts texts{
    .routine = "KZlwrite",
    .warning = "KZlwrite - WARNING: ",
    .time_error = "KZlwrite - ERROR:  ",
    .rank_error = rank_error,
    .unlimited_extends = false,
};

// The roles follow from the rank alone.
constexpr write_common::role_list role_table[] = {
    {4, {role::x, role::y, role::level, role::time}},
    {3, {role::x, role::level, role::time}},
};

const write_common::role_list* pick_roles(int rank) {
  for (const auto& roles : role_table)
    if (roles.rank == rank) return &roles;
  return nullptr;
}

// The level dimension is tested even when it is the unlimited one.
void check_level(const write_common::var_dims& dims, const write_common::write_box& box, int ILEV,
                 const padded_text& VARname) {
  const int slot = box.level_slot;
  if (ILEV <= dims.size[slot]) return;
  message({"KZlwrite - ERROR: "});
  message(freeform_record() << " The requested level =" << ILEV);
  message({" does not exist in the field ", VARname.view()});
  message({" (for the dimension:", dims.name[slot].view(), ")"});
  stop_run();
}

}  // namespace

void KZlwrite(int FILEid, const padded_text& VARname, int ITIME, int ILEV, int NI, int NJ, std::span<const float> VAR) {
  const auto varid = write_common::find_variable(FILEid, VARname);
  if (!varid) return;
  require_values(texts.routine, VAR.size(), box_values(NI, NJ, 1));
  const write_common::var_dims dims = write_common::read_dims(FILEid, *varid, texts);
  const write_common::role_list* roles = pick_roles(dims.rank);
  if (roles == nullptr) write_common::stop_on_rank(texts);

  write_common::write_box box = write_common::make_box(*roles, NI, NJ, 1, ITIME, ILEV);
  write_common::check_extents(dims, box, VARname, texts);
  check_level(dims, box, ILEV, VARname);
  write_common::check_time_index(dims, box, ITIME, texts);

  const field_3d_view slice(VAR, NI, NJ, 1);
  write_common::put_box(FILEid, dims, box, slice, texts);
  // The ranges take the whole slice, also what the write cut off.
  write_common::update_actual_range(FILEid, *varid, slice, NI, NJ, 1, texts);
  if (dims.rank != 4) return;

  if (const auto id = write_common::find_level_range_variable(FILEid, VARname))
    write_common::update_level_pairs(FILEid, *id, ILEV, 1, 1, slice, NI, NJ, texts);
}

}  // namespace fieldio
