/*
 * Builds small netCDF files in the library's layout and reads values back from them, all through
 * the netCDF C API. Every reading helper opens the file anew through the scope-bound open_dataset,
 * so it sees what is on disk at that moment. make_layout_file defines everything first: the
 * dimensions with their coordinate variables, then "MinMax" if any variable needs it, then the
 * range and data variables with their attributes. It leaves define mode and only then writes the
 * coordinate ramps. on_dataset_in_child wraps a body between KZwopen and KZclose inside
 * run_in_child.
 */
#include "layout_fixture.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>

#include "freeform_record.hpp"
#include "libKZ_fast.hpp"
#include "netcdf_fixture.hpp"

void make_layout_file(const std::string& path, const std::vector<layout_dim>& dims,
                      const std::vector<layout_var>& vars) {
  int ncid;
  nc_check(nc_create(path.c_str(), NC_CLOBBER, &ncid), "create");
  std::map<std::string, int> dimid;
  std::vector<std::pair<int, std::size_t>> coordinates;  // variable id, values to write
  for (const auto& d : dims) {
    int id, vid;
    // A length of 0 is NC_UNLIMITED, so that dimension becomes the record dimension.
    nc_check(nc_def_dim(ncid, d.name.c_str(), static_cast<std::size_t>(d.length), &id), "def_dim");
    nc_check(nc_def_var(ncid, d.name.c_str(), NC_FLOAT, 1, &id, &vid), "def coordinate");
    dimid[d.name] = id;
    // An unlimited dimension gets `records` coordinate values instead of its length; {"time", 0,
    // 3} later writes 1, 2, 3, which extends time to 3 records.
    coordinates.emplace_back(vid, static_cast<std::size_t>(d.length == 0 ? d.records : d.length));
  }
  const bool min_max = std::any_of(vars.begin(), vars.end(), [](const layout_var& v) { return v.level_range; });
  // "MinMax" is defined after all listed dimensions and only once; dimid["MinMax"] creates the map
  // entry that nc_def_dim fills.
  if (min_max) nc_check(nc_def_dim(ncid, "MinMax", 2, &dimid["MinMax"]), "def MinMax");
  for (const auto& v : vars) {
    if (v.level_range) {
      // The range variable runs along the variable's second dimension, the level in ("time",
      // "lev", "y", "x"); at() throws if the variable has fewer than two dimensions.
      const std::array<int, 2> ids{dimid.at("MinMax"), dimid.at(v.dims.at(1))};
      int rid;
      nc_check(nc_def_var(ncid, (v.name + "_range").c_str(), NC_FLOAT, 2, ids.data(), &rid), "def range var");
    }
    std::vector<int> ids;
    for (const auto& name : v.dims) ids.push_back(dimid.at(name));
    int vid;
    nc_check(nc_def_var(ncid, v.name.c_str(), NC_FLOAT, static_cast<int>(ids.size()), ids.data(), &vid), "def var");
    if (v.actual_range) {
      const std::array<float, 2> zero{0.0f, 0.0f};
      nc_check(nc_put_att_float(ncid, vid, "actual_range", NC_FLOAT, 2, zero.data()), "actual_range");
    }
    if (!v.valid_range.empty())
      nc_check(nc_put_att_float(ncid, vid, "valid_range", NC_FLOAT, v.valid_range.size(), v.valid_range.data()),
               "valid_range");
  }
  // Values can only be written in data mode, so every definition and attribute must come before
  // this call.
  nc_check(nc_enddef(ncid), "enddef");
  for (const auto& [vid, n] : coordinates) {
    // An unlimited dimension given no records keeps length 0 and gets no values.
    if (n == 0) continue;
    const std::vector<float> values = ramp(n);
    const std::size_t start = 0;
    // Writing n values from start 0 fills a fixed coordinate and, for the unlimited one, creates
    // its n records.
    nc_check(nc_put_vara_float(ncid, vid, &start, &n, values.data()), "coordinate values");
  }
  nc_check(nc_close(ncid), "close");
}

open_dataset::open_dataset(const std::string& path, int mode) { nc_check(nc_open(path.c_str(), mode, &id_), "open"); }
// The close status is ignored, since a destructor cannot report it.
open_dataset::~open_dataset() { nc_close(id_); }

std::vector<float> float_attribute(const std::string& path, const std::string& var, const std::string& att) {
  open_dataset file(path, NC_NOWRITE);
  int vid;
  std::size_t n = 0;
  nc_check(nc_inq_varid(file.id(), var.c_str(), &vid), "varid");
  // Only a missing attribute yields an empty result; a missing variable still goes through
  // nc_check.
  if (nc_inq_attlen(file.id(), vid, att.c_str(), &n) != NC_NOERR) return {};
  std::vector<float> values(n);
  nc_check(nc_get_att_float(file.id(), vid, att.c_str(), values.data()), "get_att");
  return values;
}

std::size_t dimension_length(const std::string& path, const std::string& dim) {
  open_dataset file(path, NC_NOWRITE);
  int id;
  std::size_t n = 0;
  nc_check(nc_inq_dimid(file.id(), dim.c_str(), &id), "dimid");
  nc_check(nc_inq_dimlen(file.id(), id, &n), "dimlen");
  return n;
}

bool dataset_is_open(int ncid) {
  int ndims;
  // Any inquiry on an id that is not open fails, so the status of this cheap call tells whether
  // the id is open.
  return nc_inq_ndims(ncid, &ndims) == NC_NOERR;
}

std::vector<float> ramp(std::size_t n, float offset) {
  std::vector<float> v(n);
  // ramp(3, 0.5f) gives 1.5, 2.5, 3.5.
  std::iota(v.begin(), v.end(), 1.0f + offset);
  return v;
}

child_result on_dataset_in_child(const std::string& path, const std::function<void(int ncid)>& body) {
  return run_in_child([&] {
    int ncid = 0;
    fieldio::KZwopen(path, ncid);
    body(ncid);
    fieldio::KZclose(ncid);
  });
}

std::string text_records(std::initializer_list<std::string> texts) {
  std::string out;
  // Each text becomes its own record, so the result matches consecutive single-text writes.
  for (const auto& t : texts) out += (freeform_record() << t).str();
  return out;
}

void set_pair_attribute(const std::string& path, const std::string& var, const std::string& att, float lo, float hi) {
  // The file is opened for writing and stays in data mode, where a classic file accepts an
  // attribute rewrite only if the attribute does not grow.
  open_dataset file(path);
  int vid;
  nc_check(nc_inq_varid(file.id(), var.c_str(), &vid), "varid");
  const std::array<float, 2> pair{lo, hi};
  nc_check(nc_put_att_float(file.id(), vid, att.c_str(), NC_FLOAT, 2, pair.data()), "put pair");
}
