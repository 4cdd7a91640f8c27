// KZread and KZsread: one region of one variable of an open dataset into a
// single-precision field, with the region's coordinate values and units.
//
// Dimensions are numbered from the variable's last netCDF dimension: d = 1
// is x (fastest), d = 2 is y; for rank 3, d = 3 is time; for rank 4, d = 3
// is the level and d = 4 the time. VAR has the same order, first index
// fastest, extents NI x NJ x NLEV.

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "kz_settings.hpp"
#include "libKZ_fast.hpp"
#include "nc_box.hpp"
#include "nc_text_attribute.hpp"
#include "run_stop.hpp"

namespace fieldio {

namespace {

// Routine texts of the reports: the variable lookup and rank query report
// as KZsread, the units as "KZread", everything else as "KZread" + 4 blanks.
constexpr const char* routine_lookup = "KZsread";
constexpr const char* routine_units = "KZread";
constexpr const char* routine_read = "KZread    ";

// The region of one call, indexed by d - 1 (d = 1 is x).
struct read_region {
  int rank = 0;
  // DIMNAM, 20 characters (a padded text keeps its length on assignment):
  // a longer name is looked up as a coordinate variable under its first 20.
  std::vector<padded_text> name = std::vector<padded_text>(max_rank, padded_text(dim_name_width, ""));
  std::array<long long, max_rank> size{};  // DIMSIZ
  std::array<long long, max_rank> begin{}; // BEGREG, 1-based
  std::array<long long, max_rank> count{}; // DIMREG
};

// The extents are the caller's promise about VAR and the coordinate arrays;
// a smaller array would be written past its end. Each extent is at least 1.
void require_extents(int NI, int NJ, int NLEV, std::size_t nx, std::size_t ny, std::size_t nz,
                     std::size_t nvar) {
  const std::array<std::pair<const char*, int>, 3> extents{{{"NI", NI}, {"NJ", NJ}, {"NLEV", NLEV}}};
  for (const auto& [name, n] : extents)
    if (n < 1)
      stop_input_error("KZread", "extent " + std::string(name) + " = " + std::to_string(n) + " is below 1",
                       failed_run_status);
  const bool ok = nx >= static_cast<std::size_t>(NI) && ny >= static_cast<std::size_t>(NJ) &&
                  nz >= static_cast<std::size_t>(NLEV) &&
                  nvar / static_cast<std::size_t>(NI) / static_cast<std::size_t>(NJ) >=
                      static_cast<std::size_t>(NLEV);
  if (!ok) stop_input_error("KZread", "arrays smaller than NI x NJ x NLEV", failed_run_status);
}

int lookup_variable(int FILEid, const padded_text& VARname, const std::string& cut_name, bool& missing) {
  int varid = -1;
  const int status = nc_inq_varid(FILEid, cut_name.c_str(), &varid);
  missing = status == NC_ENOTVAR && kzparams().novar_warning <= 1;
  if (missing) {
    if (kzparams().novar_warning == 1) {
      message({"WARNING (KZsread): variable not found:"});
      message({"     ", VARname.view()});
    }
    return -1;
  }
  if (status != NC_NOERR) {
    message({"Error reading variable: ", cut_name});
    handle_err(routine_lookup, status);
  }
  return varid;
}

// Rank, dimension names and lengths.
read_region inquire_dimensions(int FILEid, int varid) {
  read_region r;
  int ndims = 0;
  handle_err(routine_lookup, nc_inq_varndims(FILEid, varid, &ndims));
  std::vector<int> dimids(static_cast<std::size_t>(std::max(ndims, 1)));
  handle_err(routine_lookup, nc_inq_vardimid(FILEid, varid, dimids.data()));
  if (ndims < 1 || ndims > max_rank) {
    message({"KZread ERROR : data field dimension ?"});
    stop_run();
  }
  r.rank = ndims;
  for (int d = 1; d <= ndims; ++d) {
    const int dimid = dimids[static_cast<std::size_t>(ndims - d)];
    char name[NC_MAX_NAME + 1] = {};
    std::size_t length = 0;
    handle_err(routine_read, nc_inq_dimname(FILEid, dimid, name));
    handle_err(routine_read, nc_inq_dimlen(FILEid, dimid, &length));
    r.name[d - 1] = name;
    r.size[d - 1] = static_cast<long long>(length);
  }
  return r;
}

// Start and count of the region; ITIME and LEVEL enter unchanged.
void build_region(read_region& r, int ITIME, int LEVEL, int I1, int J1, int NI, int NJ, int NLEV) {
  r.begin[0] = I1 >= 1 ? I1 : 1;
  r.count[0] = NI;
  if (r.rank >= 2) {
    r.begin[1] = J1 >= 1 ? J1 : 1;
    r.count[1] = NJ;
  }
  if (r.rank == 3) {
    r.begin[2] = ITIME;
    r.count[2] = 1;
  }
  if (r.rank == 4) {
    r.begin[2] = LEVEL >= 1 ? LEVEL : 1;
    r.count[2] = LEVEL >= 1 ? 1 : NLEV;
    r.begin[3] = ITIME;
    r.count[3] = 1;
  }
}

void region_records(std::string_view first, std::string_view second, const padded_text& dim_name) {
  message({first});
  message({second});
  message({"  (for the dimension:", dim_name.view(), ")"});
}

// A start outside the file ends the run; a region reaching past the
// file is clipped to it.
void check_region(read_region& r) {
  for (int d = 0; d < r.rank; ++d) {
    if (r.begin[d] > r.size[d]) {
      region_records("KZread - ERROR   : requested area out      ", "                   of file area.          ",
                     r.name[d]);
      stop_run();
    }
    if (r.begin[d] + r.count[d] - 1 > r.size[d]) {
      region_records("KZread - WARNING : empty portion in field, ", "  requested region > file contents       ",
                     r.name[d]);
      r.count[d] = r.size[d] - r.begin[d] + 1;
    }
  }
}

int coordinate_variable(int FILEid, const padded_text& dim_name) {
  int varid = -1;
  const int status = nc_inq_varid(FILEid, std::string(dim_name.trimmed()).c_str(), &varid);
  if (status == NC_ENOTVAR) message({"Coordinate values not found:", dim_name.view()});
  handle_err(routine_read, status);
  return varid;
}

void read_units(int FILEid, int varid, padded_text& VARunits) {
  std::string text;
  const int status = get_text_attribute(FILEid, varid, "units", text);
  if (status == NC_ENOTATT) {
    VARunits = "";
    return;
  }
  handle_err(routine_units, status);
  VARunits = text;
}

// Values begin..begin+count-1 along the coordinate variable's fastest
// dimension; any further dimension gets a count of 0, so a coordinate
// variable of higher rank delivers nothing.
void read_coordinate(int FILEid, int varid, long long begin, long long count, std::span<float> out) {
  int ndims = 0;
  handle_err(routine_read, nc_inq_varndims(FILEid, varid, &ndims));
  const std::size_t n = static_cast<std::size_t>(std::max(ndims, 1));
  std::vector<std::size_t> start(n, 0), edge(n, 0);
  start[n - 1] = static_cast<std::size_t>(begin - 1);
  edge[n - 1] = static_cast<std::size_t>(count);
  handle_err(routine_read, nc_get_vara_float(FILEid, varid, start.data(), edge.data(), out.data()));
}

// The whole region in one contiguous netCDF read. VAR's strides place a
// clipped box or several levels at their places, and the rest of VAR keeps
// its contents.
void read_values(int FILEid, int varid, const read_region& r, int NI, int NJ, int NLEV, std::span<float> VAR) {
  const std::array<long long, max_rank> stride = {1, NI, static_cast<long long>(NI) * NJ,
                                                  static_cast<long long>(NI) * NJ * NLEV};
  nc_box box;
  box.rank = r.rank;
  for (int d = 0; d < r.rank; ++d) {
    const int c = r.rank - 1 - d;  // netCDF order: slowest first
    box.start[c] = static_cast<std::size_t>(r.begin[d] - 1);  // a start of 0 or less wraps; netCDF rejects it
    box.count[c] = static_cast<std::size_t>(r.count[d]);
    box.map[c] = static_cast<std::ptrdiff_t>(stride[d]);
  }
  handle_err(routine_read, get_box_floats(FILEid, varid, box, VAR.data()));
}

// Smallest and largest value over the whole field. A NaN never
// replaces a running value, while a number does replace a NaN running value
// (a NaN in VAR(1,1,1) must not hide the rest of the field).
void bounds_warning(const padded_text& VARname, std::span<const float> VAR) {
  const kz_settings& s = kzparams();
  float smallest = VAR[0];
  float largest = VAR[0];
  for (float v : VAR) {
    if (v < smallest || std::isnan(smallest)) smallest = v;
    if (v > largest || std::isnan(largest)) largest = v;
  }
  if (s.read_min_warn > smallest || largest > s.read_max_warn) {
    message({"WARNING (KZread): variable ", VARname.view()});
    message({"  is out of specified bounds;"});
    message(freeform_record() << "  min is:" << smallest);
    message(freeform_record() << "  max is:" << largest);
  }
}

}  // namespace

void KZread(int FILEid, const padded_text& VARname, int ITIME, int LEVEL, int I1, int J1, int NI, int NJ, int NLEV,
            std::span<float> VARX, std::span<float> VARY, std::span<float> VARZ, padded_text& VARunits,
            std::span<float> VAR) {
  require_extents(NI, NJ, NLEV, VARX.size(), VARY.size(), VARZ.size(), VAR.size());
  const std::span<float> field =
      VAR.first(static_cast<std::size_t>(NI) * static_cast<std::size_t>(NJ) * static_cast<std::size_t>(NLEV));

  const std::string cut_name = varsize_cut(VARname);
  bool missing = false;
  const int varid = lookup_variable(FILEid, VARname, cut_name, missing);
  if (missing) {
    std::fill(field.begin(), field.end(), kzparams().novar_replace);
    return;
  }

  read_region r = inquire_dimensions(FILEid, varid);
  build_region(r, ITIME, LEVEL, I1, J1, NI, NJ, NLEV);
  check_region(r);

  if (r.rank >= 2) {
    const int xid = coordinate_variable(FILEid, r.name[0]);
    const int yid = coordinate_variable(FILEid, r.name[1]);
    if (r.rank == 3) coordinate_variable(FILEid, r.name[2]);  // time: must exist, not read
    int zid = -1;
    if (r.rank == 4) {
      coordinate_variable(FILEid, r.name[3]);  // time
      zid = coordinate_variable(FILEid, r.name[2]);
    }
    read_units(FILEid, varid, VARunits);
    read_coordinate(FILEid, xid, r.begin[0], r.count[0], VARX);
    read_coordinate(FILEid, yid, r.begin[1], r.count[1], VARY);
    if (r.rank == 4) read_coordinate(FILEid, zid, r.begin[2], r.count[2], VARZ);
  }

  read_values(FILEid, varid, r, NI, NJ, NLEV, field);

  if (kzparams().read_warn_on == 1) bounds_warning(VARname, field);
}

void KZsread(int FILEid, const padded_text& VARname, int ITIME, int LEVEL, int I1, int J1, int NI, int NJ, int NLEV,
             padded_text& VARunits, std::span<float> VAR) {
  std::vector<float> x(static_cast<std::size_t>(std::max(NI, 0)));
  std::vector<float> y(static_cast<std::size_t>(std::max(NJ, 0)));
  std::vector<float> z(static_cast<std::size_t>(std::max(NLEV, 0)));
  KZread(FILEid, VARname, ITIME, LEVEL, I1, J1, NI, NJ, NLEV, x, y, z, VARunits, VAR);
}

}  // namespace fieldio
