/*
 * Wraps a NetCDF file being created. Every library call goes through check, which on failure
 * prints the path, the step and the library message, then exits with status 1. Callers define
 * dimensions, float variables and attributes first, then call end_define. That call also writes
 * the coordinate values queued by coordinate; after it come put and close.
 */
#include "nc_out.hpp"

#include <netcdf.h>

#include <cstdio>
#include <cstdlib>

namespace make_inputs {

nc_out::nc_out(const std::string& path, int cmode) : path_(path) {
  check(nc_create(path.c_str(), cmode, &id_), "create");
  int old_mode = 0;
  // NC_NOFILL skips pre-filling variables with fill values, so any region that is never put holds
  // undefined data.
  check(nc_set_fill(id_, NC_NOFILL, &old_mode), "set fill mode");
}

nc_out::~nc_out() {
  // The close status is ignored here. close() clears id_, so the file is closed only once.
  if (id_ >= 0) nc_close(id_);
}

void nc_out::check(int status, const std::string& what) const {
  if (status == NC_NOERR) return;
  std::fprintf(stderr, "make_inputs: %s: %s: %s\n", path_.c_str(), what.c_str(), nc_strerror(status));
  std::exit(1);
}

int nc_out::dim(const std::string& name, std::size_t length) {
  int dimid = -1;
  check(nc_def_dim(id_, name.c_str(), length, &dimid), "define dimension " + name);
  return dimid;
}

int nc_out::coordinate(const std::string& name, const std::string& units, const std::string& long_name,
                       const std::vector<float>& values) {
  const int dimid = dim(name, values.size());
  // The values are copied and queued, because NetCDF does not accept data while still in define
  // mode. end_define writes them.
  pending_.push_back({var(name, {dimid}, units, long_name), values});
  return dimid;
}

int nc_out::var(const std::string& name, const std::vector<int>& dims, const std::string& units,
                const std::string& long_name) {
  int varid = -1;
  check(nc_def_var(id_, name.c_str(), NC_FLOAT, static_cast<int>(dims.size()), dims.data(), &varid),
        "define variable " + name);
  text_attribute(varid, "units", units);
  text_attribute(varid, "long_name", long_name);
  return varid;
}

// Turns on chunking with the given chunk sizes, plus deflate at the given level with the shuffle
// filter. Like the other definitions, this belongs before end_define.
void nc_out::compress(int varid, int level, const std::vector<std::size_t>& chunk) {
  check(nc_def_var_chunking(id_, varid, NC_CHUNKED, chunk.data()), "define chunking");
  check(nc_def_var_deflate(id_, varid, 1, 1, level), "define deflate");
}

void nc_out::text_attribute(int varid, const std::string& name, const std::string& value) {
  // A negative varid makes the attribute global rather than one belonging to a variable.
  const int target = varid < 0 ? NC_GLOBAL : varid;
  check(nc_put_att_text(id_, target, name.c_str(), value.size(), value.c_str()), "write attribute " + name);
}

void nc_out::end_define() {
  check(nc_enddef(id_), "end define mode");
  for (const pending_values& p : pending_) put(p.varid, p.values);
  pending_.clear();
}

void nc_out::put(int varid, const std::vector<float>& values) {
  check(nc_put_var_float(id_, varid, values.data()), "write variable");
}

void nc_out::put(int varid, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                 const float* values) {
  check(nc_put_vara_float(id_, varid, start.data(), count.data(), values), "write region");
}

void nc_out::close() {
  if (id_ < 0) return;
  const int id = id_;
  // id_ is cleared before nc_close is called, so the destructor never closes the same id again,
  // whether or not this close succeeds.
  id_ = -1;
  check(nc_close(id), "close");
}

}  // namespace make_inputs
