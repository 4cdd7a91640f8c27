// Fixtures of the reader tests: small files whose values tell where they
// came from, and a way back to the library's state at program start.
#pragma once

#include <netcdf.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netcdf_fixture.hpp"

// The value stored at the file position with 1-based indices p[0] (x),
// p[1] (y), p[2], p[3] along the dimensions numbered from the variable's
// last netCDF dimension; an index of 0 means the variable lacks that
// dimension. Exact in single precision for indices below 10.
float grid_value(const std::array<int, 4>& p);

// Values of a variable on `dims` (netCDF order, slowest first; lengths
// taken from `records` for an unlimited dimension) in storage order, each
// the grid_value of its position.
std::vector<float> grid_values(const std::vector<fixture_dim>& dims, int records = 0);

// write_fixture with grid values.
void write_grid(const std::string& path, const std::string& var, const std::vector<fixture_dim>& dims,
                const std::string& units = "", int records = 0);

// Opens `path` for writing in define mode, runs `define`, and closes it.
void redefine(const std::string& path, const std::function<void(int ncid)>& define);

// Adds a one-dimensional float variable on dimension `dim` holding `values`.
void add_float_variable(const std::string& path, const std::string& var, const std::string& dim,
                        const std::vector<float>& values);

// Back to the library's state at program start: the current file closed and
// forgotten, every setting zero, the first reset still to come.
void reset_library_state();

// Tests that start and end with the library as at program start, with a
// scratch directory of their own.
class library_test : public ::testing::Test {
protected:
  void SetUp() override { reset_library_state(); }
  void TearDown() override { reset_library_state(); }
  scratch_dir dir;
};

// The three records of a request outside the file, and of a region clipped
// to it, for a dimension name.
std::string area_out_records(const std::string& dim);
std::string clip_records(const std::string& dim);
