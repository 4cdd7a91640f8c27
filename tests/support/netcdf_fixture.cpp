/*
 * Builds small netCDF files through the C API and reads variables back, passing every library
 * status to nc_check. Each writer defines dimensions, coordinate variables, data variables and
 * attributes first. nc_enddef then switches to data mode, where coordinates and values are
 * written. define_dimensions is shared by both writers and returns dimension and coordinate ids in
 * the order of `dims`. scratch_dir makes a unique directory with mkdtemp and records the process
 * id, so only the process that made it removes it.
 */
#include "netcdf_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>

#include <unistd.h>

scratch_dir::scratch_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "obsmatch-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in the buffer itself, so tmpl must stay writable.
  char* made = mkdtemp(tmpl.data());
  if (made == nullptr) std::abort();
  path_ = made;
  owner_pid_ = static_cast<int>(getpid());
}

scratch_dir::~scratch_dir() {
  if (static_cast<int>(getpid()) != owner_pid_) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

void nc_check(int status, const char* what) {
  if (status != NC_NOERR) {
    ADD_FAILURE() << what << ": " << nc_strerror(status);
    // The failure and its netCDF message are recorded before abort ends the whole test program.
    std::abort();
  }
}

namespace {

// Defines `dims` and the coordinate variables of those that have one;
// coord_ids holds -1 for a dimension without.
void define_dimensions(int ncid, const std::vector<fixture_dim>& dims, std::vector<int>& dimids,
                       std::vector<int>& coord_ids) {
  for (const auto& d : dims) {
    int id;
    nc_check(nc_def_dim(ncid, d.name.c_str(), d.length, &id), "def_dim");
    dimids.push_back(id);
    int vid = -1;
    // The coordinate variable takes the dimension's own name and its one dimension id.
    if (d.coordinate) nc_check(nc_def_var(ncid, d.name.c_str(), NC_FLOAT, 1, &id, &vid), "def coord");
    coord_ids.push_back(vid);
  }
}

}  // namespace

void write_fixture(const std::string& path, const std::string& var, const std::vector<fixture_dim>& dims,
                   const std::vector<float>& values, const std::string& units, int records, int format) {
  int ncid;
  nc_check(nc_create(path.c_str(), format, &ncid), "create");
  std::vector<int> dimids;
  std::vector<int> coord_ids;
  define_dimensions(ncid, dims, dimids, coord_ids);
  int varid;
  nc_check(nc_def_var(ncid, var.c_str(), NC_FLOAT, static_cast<int>(dimids.size()), dimids.data(), &varid), "def var");
  if (!units.empty()) nc_check(nc_put_att_text(ncid, varid, "units", units.size(), units.c_str()), "units");
  nc_check(nc_enddef(ncid), "enddef");
  std::vector<size_t> count;
  for (std::size_t k = 0; k < dims.size(); ++k) {
    // An unlimited dimension counts `records`. For example, dims {time unlimited, y 3} with
    // records 2 give count {2, 3}, so `values` must hold 6 floats.
    std::size_t len = dims[k].length == NC_UNLIMITED ? static_cast<std::size_t>(records) : static_cast<std::size_t>(dims[k].length);
    count.push_back(len);
    // A record dimension with no records gets no coordinate values.
    if (coord_ids[k] >= 0 && len > 0) {
      std::vector<float> c(len);
      std::iota(c.begin(), c.end(), 1.0f);
      size_t start = 0;
      nc_check(nc_put_vara_float(ncid, coord_ids[k], &start, &len, c.data()), "coord values");
    }
  }
  std::vector<size_t> start(dims.size(), 0);
  if (!values.empty()) nc_check(nc_put_vara_float(ncid, varid, start.data(), count.data(), values.data()), "values");
  nc_check(nc_close(ncid), "close");
}

void write_fixture_vars(const std::string& path, const std::vector<fixture_dim>& dims,
                        const std::vector<fixture_var>& vars) {
  int ncid;
  nc_check(nc_create(path.c_str(), NC_CLOBBER, &ncid), "create");
  std::vector<int> dimids;
  std::vector<int> coord_ids;
  define_dimensions(ncid, dims, dimids, coord_ids);
  std::vector<int> varids;
  for (const auto& v : vars) {
    std::vector<int> ids;
    for (const auto& name : v.dims) {
      int id;
      nc_check(nc_inq_dimid(ncid, name.c_str(), &id), "var dim");
      ids.push_back(id);
    }
    int varid;
    nc_check(nc_def_var(ncid, v.name.c_str(), NC_FLOAT, static_cast<int>(ids.size()), ids.data(), &varid), "def var");
    varids.push_back(varid);
  }
  nc_check(nc_enddef(ncid), "enddef");
  for (std::size_t k = 0; k < dims.size(); ++k) {
    if (coord_ids[k] < 0) continue;
    // Coordinate lengths are taken straight from the declared lengths.
    std::vector<float> c(static_cast<std::size_t>(dims[k].length));
    std::iota(c.begin(), c.end(), 1.0f);
    nc_check(nc_put_var_float(ncid, coord_ids[k], c.data()), "coord values");
  }
  // Each variable's values are written whole, so they must hold the product of its dimension
  // lengths.
  for (std::size_t k = 0; k < vars.size(); ++k)
    nc_check(nc_put_var_float(ncid, varids[k], vars[k].values.data()), "values");
  nc_check(nc_close(ncid), "close");
}

std::vector<float> read_back(const std::string& path, const std::string& var) {
  int ncid, varid, ndims;
  nc_check(nc_open(path.c_str(), NC_NOWRITE, &ncid), "open");
  nc_check(nc_inq_varid(ncid, var.c_str(), &varid), "varid");
  nc_check(nc_inq_varndims(ncid, varid, &ndims), "ndims");
  std::vector<int> dimids(static_cast<std::size_t>(ndims));
  nc_check(nc_inq_vardimid(ncid, varid, dimids.data()), "dimids");
  std::size_t total = 1;
  for (int d : dimids) {
    size_t len;
    nc_check(nc_inq_dimlen(ncid, d, &len), "dimlen");
    // `total` is the product of the dimension lengths: 1 for a variable with no dimensions, 0 if
    // any dimension is empty.
    total *= len;
  }
  std::vector<float> v(total);
  // An empty variable is not read, since v.data() may then be null.
  if (total > 0) nc_check(nc_get_var_float(ncid, varid, v.data()), "get");
  nc_check(nc_close(ncid), "close");
  return v;
}
