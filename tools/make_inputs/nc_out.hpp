// Writing one netCDF file with the C API.
//
// Every netCDF status is checked in one place: a failure writes the file
// name, the failed step and the library's message on standard error and
// ends the generator with status 1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace make_inputs {

class nc_out {
public:
  // Creates (clobbers) `path`; `cmode` as for nc_create (NC_CLOBBER for the
  // classic format, NC_NETCDF4 | NC_CLOBBER for netCDF-4). Fill mode off:
  // every value is written.
  nc_out(const std::string& path, int cmode);
  ~nc_out();
  nc_out(const nc_out&) = delete;
  nc_out& operator=(const nc_out&) = delete;

  int dim(const std::string& name, std::size_t length);
  // A dimension with its float coordinate variable of the same name; the
  // values are written when define mode ends.
  int coordinate(const std::string& name, const std::string& units, const std::string& long_name,
                 const std::vector<float>& values);
  // A float variable on `dims` (netCDF order, slowest first), with "units"
  // and "long_name".
  int var(const std::string& name, const std::vector<int>& dims, const std::string& units,
          const std::string& long_name);
  // netCDF-4 only: shuffle and deflate at `level`, chunks of `chunk` values.
  void compress(int varid, int level, const std::vector<std::size_t>& chunk);
  void text_attribute(int varid, const std::string& name, const std::string& value);
  void global_text(const std::string& name, const std::string& value) { text_attribute(-1, name, value); }

  // Leaves define mode and writes the coordinate values.
  void end_define();

  void put(int varid, const std::vector<float>& values);
  void put(int varid, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
           const float* values);

  void close();
  const std::string& path() const { return path_; }

private:
  void check(int status, const std::string& what) const;

  struct pending_values {
    int varid;
    std::vector<float> values;
  };

  std::string path_;
  int id_ = -1;
  std::vector<pending_values> pending_;
};

}  // namespace make_inputs
