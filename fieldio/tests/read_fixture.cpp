/*
 * Builds the reader tests' fixture files and the text those tests expect. grid_values lists values
 * in storage order, each encoding its own 1-based position through grid_value, and write_grid
 * hands them to write_fixture. redefine and add_float_variable change an existing file in define
 * mode. reset_library_state returns the current file, the settings and LSTART to their
 * program-start values, and the record builders give the expected output of an out-of-file request
 * or a clipped region.
 */
#include "read_fixture.hpp"

#include "cf_file_table.hpp"
#include "kz_settings.hpp"
#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "padded_text.hpp"

float grid_value(const std::array<int, 4>& p) {
  // Each index gets its own decimal digit: position {3, 2, 1, 0} gives 3 + 20 + 100 = 123.
  return static_cast<float>(p[0] + 10 * p[1] + 100 * p[2] + 1000 * p[3]);
}

std::vector<float> grid_values(const std::vector<fixture_dim>& dims, int records) {
  const int rank = static_cast<int>(dims.size());
  std::vector<int> length;
  std::size_t total = 1;
  for (const auto& d : dims) {
    // An unlimited dimension takes `records` as its length.
    length.push_back(d.length == NC_UNLIMITED ? records : d.length);
    total *= static_cast<std::size_t>(length.back());
  }
  std::vector<float> values;
  values.reserve(total);
  // Storage order: the last netCDF dimension (x) fastest.
  std::vector<int> at(dims.size(), 1);
  for (std::size_t n = 0; n < total; ++n) {
    std::array<int, 4> p{};
    // Reverses the order so that p[0] is the last netCDF dimension; for y(5), x(7) the first two
    // values are 11 and 12. Dimensions beyond the fourth, counted from x, are left out.
    for (int d = 0; d < rank && d < 4; ++d) p[d] = at[static_cast<std::size_t>(rank - 1 - d)];
    values.push_back(grid_value(p));
    // Increments the fastest index and carries into slower ones when it passes its length; with no
    // dimensions, total is 1 and the single value is 0.
    for (int c = rank - 1; c >= 0; --c) {
      if (++at[static_cast<std::size_t>(c)] <= length[static_cast<std::size_t>(c)]) break;
      at[static_cast<std::size_t>(c)] = 1;
    }
  }
  return values;
}

void write_grid(const std::string& path, const std::string& var, const std::vector<fixture_dim>& dims,
                const std::string& units, int records) {
  write_fixture(path, var, dims, grid_values(dims, records), units, records);
}

void redefine(const std::string& path, const std::function<void(int ncid)>& define) {
  open_dataset file(path);
  // Define mode must be entered before `define` adds dimensions, variables or attributes.
  nc_check(nc_redef(file.id()), "redef");
  define(file.id());
  nc_check(nc_enddef(file.id()), "enddef");
}

void add_float_variable(const std::string& path, const std::string& var, const std::string& dim,
                        const std::vector<float>& values) {
  // Set inside the define step and used after it, once values can be written.
  int varid = -1;
  redefine(path, [&](int ncid) {
    int dimid;
    nc_check(nc_inq_dimid(ncid, dim.c_str(), &dimid), "inq_dimid");
    nc_check(nc_def_var(ncid, var.c_str(), NC_FLOAT, 1, &dimid, &varid), "def_var");
  });
  // Data are written in a second open, outside define mode, after redefine has closed the file.
  open_dataset file(path);
  nc_check(nc_put_var_float(file.id(), varid, values.data()), "put_var");
}

void reset_library_state() {
  // Only a positive id is closed.
  if (fieldio::open_file_id() > 0) fieldio::KZclose(fieldio::open_file_id());
  fieldio::forget_current_file();
  fieldio::kzparams() = fieldio::kz_settings{};
  // The next open counts as the first again and applies the default settings.
  fieldio::LSTART() = true;
}

namespace {

// The last record of a region report: the dimension name in 20 characters.
std::string dimension_record(const std::string& dim) {
  return "  (for the dimension:" + std::string(padded_text(20, dim).view()) + ")";
}

}  // namespace

std::string area_out_records(const std::string& dim) {
  return text_records({"KZread - ERROR   : requested area out      ", "                   of file area.          ",
                       dimension_record(dim)});
}

std::string clip_records(const std::string& dim) {
  return text_records({"KZread - WARNING : empty portion in field, ", "  requested region > file contents       ",
                       dimension_record(dim)});
}
