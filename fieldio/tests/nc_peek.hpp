// Read-only looks into a netCDF file for the tests of the creation and
// attribute routines: names in definition order, attribute values.
#pragma once

#include <netcdf.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.hpp"
#include "freeform_record.hpp"
#include "netcdf_fixture.hpp"
#include "padded_text.hpp"

// Opens the file read-only on construction and closes it on destruction; copying is deleted so the
// id is closed once. Every query goes through nc_check.
class nc_peek {
public:
  explicit nc_peek(const std::string& path) { nc_check(nc_open(path.c_str(), NC_NOWRITE, &id_), "open"); }
  ~nc_peek() { nc_close(id_); }
  nc_peek(const nc_peek&) = delete;
  nc_peek& operator=(const nc_peek&) = delete;

  int id() const { return id_; }

  // Returns one of netCDF's NC_FORMAT_ values.
  int format() const {
    int f = -1;
    nc_check(nc_inq_format(id_, &f), "inq_format");
    return f;
  }

  // Dimension names in definition order.
  std::vector<std::string> dims() const {
    int n = 0;
    nc_check(nc_inq_ndims(id_, &n), "inq_ndims");
    std::vector<std::string> names;
    for (int d = 0; d < n; ++d) names.push_back(dim_name(d));
    return names;
  }
  // For the unlimited dimension this is its current number of records.
  std::size_t dim_length(const std::string& name) const {
    int d;
    std::size_t len = 0;
    nc_check(nc_inq_dimid(id_, name.c_str(), &d), "inq_dimid");
    nc_check(nc_inq_dimlen(id_, d, &len), "inq_dimlen");
    return len;
  }
  bool is_unlimited(const std::string& name) const {
    int d, unlimited = -1;
    nc_check(nc_inq_dimid(id_, name.c_str(), &d), "inq_dimid");
    // This returns -1 when the file has no unlimited dimension, so the result is false.
    nc_check(nc_inq_unlimdim(id_, &unlimited), "inq_unlimdim");
    return d == unlimited;
  }

  // Variable names in definition order.
  std::vector<std::string> vars() const {
    int n = 0;
    nc_check(nc_inq_nvars(id_, &n), "inq_nvars");
    std::vector<std::string> names;
    for (int v = 0; v < n; ++v) {
      // One extra byte holds the terminator of the longest name.
      char name[NC_MAX_NAME + 1];
      nc_check(nc_inq_varname(id_, v, name), "inq_varname");
      names.emplace_back(name);
    }
    return names;
  }
  // A variable's dimension names, netCDF order (slowest first).
  std::vector<std::string> var_dims(const std::string& var) const {
    const int v = varid(var);
    int n = 0;
    nc_check(nc_inq_varndims(id_, v, &n), "inq_varndims");
    // Sized from the variable's rank, so a scalar gives no names.
    std::vector<int> ids(static_cast<std::size_t>(n));
    nc_check(nc_inq_vardimid(id_, v, ids.data()), "inq_vardimid");
    std::vector<std::string> names;
    for (int d : ids) names.push_back(dim_name(d));
    return names;
  }
  nc_type var_type(const std::string& var) const {
    nc_type t;
    nc_check(nc_inq_vartype(id_, varid(var), &t), "inq_vartype");
    return t;
  }

  // Attribute names in order; "" names the global attributes.
  std::vector<std::string> atts(const std::string& var) const {
    const int v = target(var);
    int n = 0;
    nc_check(nc_inq_varnatts(id_, v, &n), "inq_varnatts");
    std::vector<std::string> names;
    for (int a = 0; a < n; ++a) {
      char name[NC_MAX_NAME + 1];
      nc_check(nc_inq_attname(id_, v, a, name), "inq_attname");
      names.emplace_back(name);
    }
    return names;
  }
  bool has_att(const std::string& var, const std::string& att) const {
    int a;
    // Not wrapped in nc_check, because a missing attribute is a false answer, not a failure.
    return nc_inq_attid(id_, target(var), att.c_str(), &a) == NC_NOERR;
  }
  std::string text_att(const std::string& var, const std::string& att) const {
    const int v = target(var);
    nc_type t;
    std::size_t len = 0;
    nc_check(nc_inq_att(id_, v, att.c_str(), &t, &len), "inq_att");
    // A wrong type is recorded as a test failure, but reading still goes on.
    if (t != NC_CHAR) ADD_FAILURE() << att << " is not a text attribute";
    // Text attributes carry no terminator, so the string sized to len holds exactly the stored
    // characters.
    std::string text(len, '\0');
    // An empty attribute is returned without a read.
    if (len > 0) nc_check(nc_get_att_text(id_, v, att.c_str(), text.data()), "get_att_text");
    return text;
  }
  std::vector<float> float_att(const std::string& var, const std::string& att) const {
    const int v = target(var);
    nc_type t;
    std::size_t len = 0;
    nc_check(nc_inq_att(id_, v, att.c_str(), &t, &len), "inq_att");
    if (t != NC_FLOAT) ADD_FAILURE() << att << " is not a float attribute";
    std::vector<float> values(len);
    if (len > 0) nc_check(nc_get_att_float(id_, v, att.c_str(), values.data()), "get_att_float");
    return values;
  }

private:
  std::string dim_name(int d) const {
    char name[NC_MAX_NAME + 1];
    nc_check(nc_inq_dimname(id_, d, name), "inq_dimname");
    return name;
  }
  int varid(const std::string& var) const {
    int v;
    // The message includes the variable name, so a failure shows which lookup missed.
    nc_check(nc_inq_varid(id_, var.c_str(), &v), ("inq_varid " + var).c_str());
    return v;
  }
  // An empty name selects the global attributes.
  int target(const std::string& var) const { return var.empty() ? NC_GLOBAL : varid(var); }

  int id_ = -1;
};

// The two records of a netCDF failure report for `routine`, as written on
// standard output.
inline std::string nc_failure_records(const std::string& routine, int status) {
  // The first record names the routine, and the second holds netCDF's message for the status,
  // padded to 80 characters.
  return (freeform_record() << "IN ROUTINE " + routine).str() +
         (freeform_record() << padded_text(80, nc_strerror(status))).str();
}

// A child run that ended with `status`, these records and this stop text.
inline void expect_ending(const child_result& r, const std::string& out, const std::string& err, int status = 1) {
  // A status of 1 is the default, matching runs that stop.
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
}
