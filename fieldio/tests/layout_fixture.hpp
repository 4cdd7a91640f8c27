// Small files in the library's file layout, built with the netCDF C API for
// the writer tests: classic format, "time" first, a float coordinate
// variable per dimension, float data variables with "actual_range" =
// (0, 0), and on request "MinMax" with a per-level range variable.
#pragma once

#include <netcdf.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"

struct layout_dim {
  std::string name;
  int length;       // 0: unlimited
  int records = 0;  // records given to an unlimited dimension (its coordinate 1..records)
};

struct layout_var {
  layout_var(std::string name_, std::vector<std::string> dims_, bool actual_range_ = true,
             std::vector<float> valid_range_ = {}, bool level_range_ = false)
      : name(std::move(name_)), dims(std::move(dims_)), actual_range(actual_range_),
        valid_range(std::move(valid_range_)), level_range(level_range_) {}
  std::string name;
  std::vector<std::string> dims;    // netCDF order, slowest first
  bool actual_range;                // "actual_range" = (0, 0)
  std::vector<float> valid_range;   // "valid_range" when not empty
  bool level_range;                 // "<name>_range" on ("MinMax", dims[1])
};

// Creates `path`; dimensions in the order given (the first one "time").
void make_layout_file(const std::string& path, const std::vector<layout_dim>& dims,
                      const std::vector<layout_var>& vars);

// A dataset opened with the netCDF C API and closed at the end of scope.
class open_dataset {
public:
  open_dataset(const std::string& path, int mode = NC_WRITE);
  ~open_dataset();
  open_dataset(const open_dataset&) = delete;
  open_dataset& operator=(const open_dataset&) = delete;
  int id() const { return id_; }

private:
  int id_ = -1;
};

// The float attribute `att` of `var` (empty when it is missing).
std::vector<float> float_attribute(const std::string& path, const std::string& var, const std::string& att);

// Length of a dimension of the file.
std::size_t dimension_length(const std::string& path, const std::string& dim);

// True when `ncid` names a dataset that is open.
bool dataset_is_open(int ncid);

// Values 1, 2, 3, ... of `n` floats plus `offset`.
std::vector<float> ramp(std::size_t n, float offset = 0.0f);

// Opens `path` with KZwopen in a child process, runs `body` on its id and
// closes it with KZclose; what the child wrote and how it ended.
child_result on_dataset_in_child(const std::string& path, const std::function<void(int ncid)>& body);

// Message records that each hold one text, as written on standard output.
std::string text_records(std::initializer_list<std::string> texts);

// Replaces the two values of an existing float attribute.
void set_pair_attribute(const std::string& path, const std::string& var, const std::string& att, float lo, float hi);
