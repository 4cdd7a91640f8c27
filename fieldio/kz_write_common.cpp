/*
 * Writers call these in order: find_variable, read_dims, make_box, check_extents (which may lower
 * counts and scan extents), check_time_index, put_box, then the range upkeep over the scan extents
 * that check_extents left. Failed netCDF calls go through report to handle_err and end the run,
 * except the variable lookups and attribute reads, whose failure means skip. The reversal to
 * netCDF's 0-based order happens in read_dims, put_box and update_level_pairs.
 */
#include "kz_write_common.hpp"

#include <netcdf.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kz_screate.hpp"
#include "kz_settings.hpp"
#include "libKZ_fast.hpp"
#include "nc_box.hpp"
#include "run_stop.hpp"

namespace fieldio::write_common {

namespace {

constexpr const char* level_range_suffix = "_range";

// Success passes silently; any failure ends the run naming the writer's routine.
void report(const writer_texts& texts, int status) { handle_err(padded_text(texts.routine), status); }

// The three records of a dimension warning; `what` ends the second one.
void dimension_warning(const writer_texts& texts, const padded_text& VARname, std::string_view what,
                       const padded_text& dim_name) {
  message({texts.warning});
  message({" Your field ", VARname.view(), what});
  message({" (for the dimension:", dim_name.view(), ")"});
}

// A float attribute of exactly two values; anything else counts as unreadable.
bool read_pair_attribute(int ncid, int varid, const char* name, std::array<float, 2>& pair) {
  nc_type type;
  std::size_t length = 0;
  // A one-value or three-value attribute returns false, and the caller skips its upkeep.
  if (nc_inq_att(ncid, varid, name, &type, &length) != NC_NOERR || length != pair.size()) return false;
  return nc_get_att_float(ncid, varid, name, pair.data()) == NC_NOERR;
}

}  // namespace

std::optional<int> find_variable(int ncid, const padded_text& VARname) {
  int varid;
  // The name is cut at its first three blanks, e.g. "T2M   " becomes "T2M".
  if (nc_inq_varid(ncid, varsize_cut(VARname).c_str(), &varid) != NC_NOERR) return std::nullopt;
  return varid;
}

var_dims read_dims(int ncid, int varid, const writer_texts& texts) {
  var_dims dims;
  dims.varid = varid;
  std::vector<int> ids(NC_MAX_VAR_DIMS, -1);
  report(texts, nc_inq_var(ncid, varid, nullptr, nullptr, &dims.rank, ids.data(), nullptr));
  // Above rank 4 only the last four netCDF dimensions are kept; no role row of that rank exists,
  // so the writer stops.
  for (int d = 1; d <= dims.rank && d <= max_rank; ++d) {
    char name[NC_MAX_NAME + 1] = {};
    std::size_t length = 0;
    // Example: netCDF (time, y, x) with rank 3 gives d=1 ids[2] (x) and d=3 ids[0] (time).
    dims.id[d] = ids[static_cast<std::size_t>(dims.rank - d)];
    report(texts, nc_inq_dim(ncid, dims.id[d], name, &length));
    dims.size[d] = static_cast<int>(length);
    dims.name[d] = name;  // cut or padded to 20 characters
  }
  // Its status is not needed: no unlimited dimension then simply matches none.
  if (nc_inq_unlimdim(ncid, &dims.unlimited) != NC_NOERR) dims.unlimited = -1;
  return dims;
}

void stop_on_rank(const writer_texts& texts) {
  for (std::string_view record : texts.rank_error) message({record});
  stop_run();
}

write_box make_box(const role_list& roles, int NI, int NJ, int NLEV, int ITIME, std::optional<int> level) {
  write_box box;
  box.rank = roles.rank;
  // Starts as the field's full extents; check_extents may lower them.
  box.scan = {0, NI, NJ, NLEV};
  for (int d = 1; d <= roles.rank; ++d) {
    box.start[d] = 1;
    switch (roles.roles[static_cast<std::size_t>(d - 1)]) {
      case role::x:
        box.count[d] = NI;
        box.compared[d] = true;
        break;
      case role::y:
        box.count[d] = NJ;
        box.compared[d] = true;
        break;
      case role::level:
        box.level_slot = d;
        // A given level writes one entry at that level and is never compared; level_slot is set
        // either way.
        if (!level) {
          box.count[d] = NLEV;
          box.compared[d] = true;
        } else {
          box.start[d] = *level;
          box.count[d] = 1;
        }
        break;
      case role::time:
        box.time_slot = d;
        // Time is never compared; check_time_index guards ITIME instead.
        box.start[d] = ITIME;
        box.count[d] = 1;
        break;
    }
  }
  return box;
}

void check_extents(const var_dims& dims, write_box& box, const padded_text& VARname, const writer_texts& texts) {
  for (int d = 1; d <= box.rank; ++d) {
    if (!box.compared[d]) continue;
    const int file_length = dims.size[d];
    const int field_length = box.count[d];
    // Example: file x length 100 with NI 120 cuts count and scan[1] to 100; NI 80 only warns and
    // keeps 80.
    if (file_length > field_length) {
      dimension_warning(texts, VARname, " has an empty part.", dims.name[d]);
    } else if (file_length < field_length) {
      // No cut and no warning: the write grows the unlimited dimension.
      if (texts.unlimited_extends && dims.id[d] == dims.unlimited) continue;  // the write extends it
      box.count[d] = file_length;
      // scan has no entry for dimension 4, so only its count is cut.
      if (d <= 3) box.scan[static_cast<std::size_t>(d)] = file_length;
      dimension_warning(texts, VARname, " will be truncated.", dims.name[d]);
    }
  }
}

void check_time_index(const var_dims& dims, const write_box& box, int ITIME, const writer_texts& texts) {
  const int t = box.time_slot;
  // Example: a fixed time length 10 accepts ITIME 10 and stops on 11; an unlimited one accepts any
  // ITIME.
  if (t == 0 || ITIME <= dims.size[t] || dims.id[t] == dims.unlimited) return;
  message({texts.time_error});
  message({" Time index out of range "});
  stop_run();
}

void put_box(int ncid, const var_dims& dims, const write_box& box, const field_3d_view& VAR,
             const writer_texts& texts) {
  const std::ptrdiff_t ni = VAR.ni();
  // Strides follow the slot d, not the role; time always has count 1, so its stride is never
  // stepped.
  const std::array<std::ptrdiff_t, max_rank + 1> element_map = {0, 1, ni, ni * VAR.nj(), 0};
  nc_box values;
  values.rank = box.rank;
  for (int d = 1; d <= box.rank; ++d) {
    // Array dimension d is netCDF dimension rank-d.
    const auto nc = static_cast<std::size_t>(box.rank - d);
    // A start below 1 wraps to a huge index, which netCDF refuses.
    values.start[nc] = static_cast<std::size_t>(box.start[d] - 1);
    values.count[nc] = static_cast<std::size_t>(box.count[d]);
    values.map[nc] = element_map[static_cast<std::size_t>(d)];
  }
  report(texts, put_box_floats(ncid, dims.varid, values, VAR.data()));
}

void update_actual_range(int ncid, int varid, const field_3d_view& VAR, int si, int sj, int sk,
                         const writer_texts& texts) {
  std::array<float, 2> range{};
  if (!read_pair_attribute(ncid, varid, "actual_range", range)) return;
  std::array<float, 2> valid{};
  if (!read_pair_attribute(ncid, varid, "valid_range", valid))
    valid = {kzparams().valid_range_min, kzparams().valid_range_max};
  // (0, 0) is what creation leaves; a real range never starts there.
  bool fresh = range[0] == unset_range || (range[0] == 0.0f && range[1] == 0.0f);
  for (int k = 1; k <= sk; ++k)
    for (int j = 1; j <= sj; ++j)
      for (int i = 1; i <= si; ++i) {
        const float v = VAR(i, j, k);
        // Example: with valid range -1.0E20..1.0E20 a fill of 1.0E21 is left out.
        if (!(valid[0] <= v && v <= valid[1])) continue;  // NaN never passes
        if (fresh) {
          range = {v, v};
          fresh = false;
        } else {
          if (v < range[0]) range[0] = v;
          if (v > range[1]) range[1] = v;
        }
      }
  // Written even when no value passed, leaving the range as it was read.
  report(texts, nc_put_att_float(ncid, varid, "actual_range", NC_FLOAT, range.size(), range.data()));
}

std::optional<int> find_level_range_variable(int ncid, const padded_text& VARname) {
  const std::string name = varsize_cut(VARname) + level_range_suffix;
  int id;
  // Example: a 25-character name plus "_range" is 31 characters, so the upkeep is skipped.
  if (name.size() > range_name_width || nc_inq_varid(ncid, name.c_str(), &id) != NC_NOERR) return std::nullopt;
  return id;
}

void update_level_pairs(int ncid, int id, int first, int n, int table_rows, const field_3d_view& VAR, int si,
                        int sj, const writer_texts& texts) {
  field_2d pairs(table_rows, 2);
  // The variable is (MinMax, level) in netCDF order; the table has the
  // level index fastest, so level first+r-1 lands in row r.
  nc_box table;
  table.rank = 2;
  table.start = {0, static_cast<std::size_t>(first - 1)};
  table.count = {2, static_cast<std::size_t>(n)};
  // The MinMax dimension steps by table_rows and the level by 1, so row k's column 1 and column 2
  // hold the pair of level first+k-1.
  table.map = {table_rows, 1};
  report(texts, get_box_floats(ncid, id, table, pairs.data()));
  for (int k = 1; k <= n; ++k) {
    float& lo = pairs(k, 1);
    float& hi = pairs(k, 2);
    // Example: a fresh (0, 0) pair over a plane of 3..7 becomes (3, 7) rather than (0, 7).
    if (lo == hi) lo = hi = VAR(1, 1, k);
    for (int j = 1; j <= sj; ++j)
      for (int i = 1; i <= si; ++i) {
        const float v = VAR(i, j, k);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
  }
  // The same box writes all n pairs back in one call.
  report(texts, put_box_floats(ncid, id, table, pairs.data()));
}

}  // namespace fieldio::write_common
