// Small netCDF files built inside the tests with the netCDF C API, and a
// scratch directory that is removed when the test ends.
#pragma once

#include <netcdf.h>

#include <string>
#include <vector>

// A fresh temporary directory; removed with its contents on destruction by
// the process that made it. A child process (run_in_child) that ends with
// exit() and destroys a copy of it, a static one say, leaves it in place.
class scratch_dir {
public:
  scratch_dir();
  ~scratch_dir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
  int owner_pid_ = 0;
};

// Aborts the test on a netCDF failure in fixture code.
void nc_check(int status, const char* what);

// One dimension of a fixture variable.
struct fixture_dim {
  std::string name;
  int length;               // NC_UNLIMITED (0) for a record dimension
  bool coordinate = true;   // give it a float coordinate variable 1..length
};

// Writes a file with one float variable on `dims` (netCDF order, slowest
// first) holding `values` (in netCDF storage order); every dimension with
// `coordinate` gets a coordinate variable holding 1, 2, 3, ...
// `records` is the number of records written along an unlimited first
// dimension. `units` empty means no "units" attribute.
void write_fixture(const std::string& path, const std::string& var, const std::vector<fixture_dim>& dims,
                   const std::vector<float>& values, const std::string& units = "", int records = 0,
                   int format = NC_CLOBBER);

// One float variable of a fixture file with several variables: its
// dimensions by name (netCDF order, slowest first) and its values in
// netCDF storage order.
struct fixture_var {
  std::string name;
  std::vector<std::string> dims;
  std::vector<float> values;
};

// Writes a file with several float variables on shared fixed-length
// dimensions; every dimension with `coordinate` gets a coordinate variable
// holding 1, 2, 3, ...
void write_fixture_vars(const std::string& path, const std::vector<fixture_dim>& dims,
                        const std::vector<fixture_var>& vars);

// Reads a whole float variable back (netCDF storage order).
std::vector<float> read_back(const std::string& path, const std::string& var);
