// The read side by file name: KZropen, KZclose, and cf_read2d / cf_read3d,
// which keep the last file they opened as the current file so that a run of
// reads from one file opens it once.

#include <netcdf.h>

#include <string>

#include "cf_file_table.hpp"
#include "kz_settings.hpp"
#include "libKZ_fast.hpp"
#include "nc_datasets.hpp"
#include "nc_text_attribute.hpp"

namespace fieldio {

namespace {

// The shape query reports as the reader's own rank query does.
constexpr const char* routine_shape = "KZsread";

// Units text handed to KZread by the cf_ readers; they drop it.
constexpr std::size_t scratch_units_width = 31;

// A failed open reports the name as passed, for "KZropen".
int open_read_only(const padded_text& FILEnam) { return open_named_dataset(FILEnam, NC_NOWRITE, "KZropen"); }

void read_title(int ncid, padded_text& TITLE) {
  TITLE = "";
  std::string text;
  if (get_text_attribute(ncid, NC_GLOBAL, "title", text) != NC_NOERR) return;
  TITLE = text;
}

// Makes FILENAME the current file, closing the former one, unless it is
// already current. A name too long for the record ends the run first.
int current_file_for(const char* routine, const padded_text& FILENAME) {
  require_recordable_name(routine, FILENAME);
  if (is_current_file(FILENAME)) return open_file_id();
  if (open_file_id() > 0) {
    KZclose(open_file_id());
    forget_current_file();
  }
  open_file_id() = open_read_only(FILENAME);
  open_file_name() = FILENAME.view();
  return open_file_id();
}

void read_by_name(const char* routine, const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI,
                  int NJ, int LEVEL, int NLEV, std::span<float> VAR) {
  const int ncid = current_file_for(routine, FILENAME);
  padded_text units(scratch_units_width, "");
  KZsread(ncid, VARNAME, ITIME, LEVEL, 1, 1, NI, NJ, NLEV, units, VAR);
}

}  // namespace

void KZropen(const padded_text& FILEnam, int& FILEid, padded_text& TITLE) {
  FILEid = open_read_only(FILEnam);
  read_title(FILEid, TITLE);
}

void KZclose(int FILEid) {
  const int status = nc_close(FILEid);
  if (status == NC_NOERR) untrack_dataset(FILEid);
  handle_err("KZclose", status);
}

void cf_read2d(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int LEVEL,
               std::span<float> VAR) {
  read_by_name("cf_read2d", FILENAME, VARNAME, ITIME, NI, NJ, LEVEL, 1, VAR);
}

std::optional<std::vector<cf_dimension>> cf_variable_shape(const padded_text& FILENAME, const padded_text& VARNAME) {
  const int ncid = current_file_for("cf_variable_shape", FILENAME);
  std::optional<std::vector<cf_dimension>> shape;
  int varid = -1;
  if (nc_inq_varid(ncid, varsize_cut(VARNAME).c_str(), &varid) == NC_NOERR) {
    int ndims = 0;
    handle_err(routine_shape, nc_inq_varndims(ncid, varid, &ndims));
    std::vector<int> dimids(static_cast<std::size_t>(ndims));
    if (ndims > 0) handle_err(routine_shape, nc_inq_vardimid(ncid, varid, dimids.data()));
    shape.emplace();
    for (int id : dimids) {
      char name[NC_MAX_NAME + 1] = {};
      std::size_t length = 0;
      handle_err(routine_shape, nc_inq_dim(ncid, id, name, &length));
      shape->push_back({name, length});
    }
  }
  return shape;
}

void cf_read3d(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int NLEV,
               std::span<float> VAR) {
  read_by_name("cf_read3d", FILENAME, VARNAME, ITIME, NI, NJ, 0, NLEV, VAR);
}

}  // namespace fieldio
