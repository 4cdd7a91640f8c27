// KZscreate: creates a classic-format netCDF file with the time dimension
// first, a float coordinate variable per dimension, float data variables
// with their standard attributes and the global attributes, and returns it
// open in data mode.
#include "kz_screate.hpp"

#include <netcdf.h>

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "kz_settings.hpp"
#include "libKZ_fast.hpp"
#include "nc_datasets.hpp"
#include "run_stop.hpp"

#ifndef OBSMATCH_INSTITUTION
#error "OBSMATCH_INSTITUTION must be defined by the build"
#endif

namespace fieldio {

namespace {

// Dimensions 0..100: the size of the working tables of dimension ids.
constexpr int max_dim_index = 100;
// Number of characters compared to recognise the list entries "valid_range"
// and "[var]_range".
constexpr std::size_t list_key_length = 11;
// Version of this library as written into the "history" attribute.
constexpr const char* history_head = "libKZ (2005.04.08";
// Width of the history working text.
constexpr std::size_t history_width = 200;
// ctime's text is 24 characters before its newline.
constexpr std::size_t ctime_length = 24;

const padded_text routine("KZscreate");
// Reported when a data variable itself cannot be defined.
const padded_text routine_field("KZscreate (field)");

// An empty slot is blank or begins with "-".
bool slot_used(const padded_text& slot) { return slot.length() > 0 && slot[0] != ' ' && slot[0] != '-'; }

// A record of the routine's own, then the end of the run without stop text.
[[noreturn]] void stop_with(const freeform_record& record) {
  message(record);
  stop_run();
}

void put_text(int ncid, int varid, const char* name, const std::string& text) {
  handle_err(routine, nc_put_att_text(ncid, varid, name, text.size(), text.c_str()));
}

// "libKZ (2005.04.08) - " and the local date and time, 45 characters.
std::string history_text() {
  const std::time_t now = std::time(nullptr);
  char stamp[64] = {};
  ctime_r(&now, stamp);
  const padded_text work(history_width,
                         std::string(history_head) + ") - " + std::string(stamp, ctime_length));
  return varsize_cut(work);
}

// Blanks, ".", "(", ")" and "/" become "_", within the first n characters.
void to_standard_name(padded_text& text, int n) {
  for (int k = 0; k < n; ++k) {
    char& c = text[static_cast<std::size_t>(k)];
    if (c == ' ' || c == '.' || c == '(' || c == ')' || c == '/') c = '_';
  }
}

bool begins_with(const padded_text& text, std::string_view head) { return text.view().substr(0, head.size()) == head; }

// The dimensions as defined in the file: netCDF ids of each dimension and
// of its coordinate variable (DIMDID, DIMVID), the names slots are matched
// against ("time" for dimension 0), and the "MinMax" dimension when the
// per-level ranges are asked for.
struct defined_dims {
  std::array<int, max_dim_index + 1> DIMDID{};
  std::array<int, max_dim_index + 1> DIMVID{};
  std::vector<std::string> names;
  bool level_ranges = false;
  int minmax_id = -1;
};

// A caller's table that holds fewer entries than the counts say ends the
// run before it is read past its end; `n` below 0 asks for nothing.
void require_entries(const char* table, std::size_t have, long long n) {
  require_values(std::string("KZscreate (") + table + ")", have, n < 0 ? 0 : static_cast<std::size_t>(n));
}

// Every check that can be made on the arguments alone, before the file is
// created: the counts the working tables can hold, then the length of each
// of the caller's tables, then the values per dimension.
void check_arguments(int NDIM, std::span<const int> DIMSIZE, int MAXVAL, std::span<const padded_text> NAMdim,
                     std::span<const padded_text> DIMUNITS, std::span<const float> DIMVAL, int NVAR,
                     std::span<const padded_text> VARNAME, std::span<const padded_text> VARDIMS,
                     std::span<const padded_text> VARUNITS, std::span<padded_text> VARLONG, int NATT,
                     std::span<const padded_text> ATTNAME, std::span<const int> ATTNVAL) {
  if (NDIM > max_dim_index) stop_with(freeform_record() << "KZscreate - Error: so much dimensions ?" << NDIM);
  if (NDIM < 0) stop_with(freeform_record() << "KZscreate - Error: no time dimension, NDIM =" << NDIM);
  if (NATT < 1) stop_with(freeform_record() << "KZscreate - Error: empty attribute list, NATT =" << NATT);
  const long long dims = NDIM + 1LL;
  require_entries("DIMSIZE", DIMSIZE.size(), dims);
  require_entries("NAMdim", NAMdim.size(), dims);
  require_entries("DIMUNITS", DIMUNITS.size(), dims);
  require_entries("DIMVAL", DIMVAL.size(), MAXVAL < 0 ? 0 : dims * MAXVAL);
  require_entries("VARNAME", VARNAME.size(), NVAR);
  require_entries("VARDIMS", VARDIMS.size(), 4LL * NVAR);
  require_entries("VARUNITS", VARUNITS.size(), NVAR);
  require_entries("VARLONG", VARLONG.size(), NVAR);
  require_entries("ATTNAME", ATTNAME.size(), NATT);
  require_entries("ATTNVAL", ATTNVAL.size(), NATT);
  for (int j = 0; j <= NDIM; ++j)
    if (DIMSIZE[j] > MAXVAL)
      stop_with(freeform_record() << "KZscreate - Error: more values than MAXVAL for dimension" << j);
}

// "time" first, then dimensions 1..NDIM, each with its float coordinate
// variable, then "MinMax" when the last list entry asks for per-level ranges.
defined_dims define_dimensions(int ncid, int NDIM, std::span<const int> DIMSIZE,
                               std::span<const padded_text> NAMdim, const padded_text& last_entry) {
  defined_dims d;
  d.names.resize(static_cast<std::size_t>(NDIM) + 1);
  d.names[0] = "time";
  handle_err(routine, nc_def_dim(ncid, "time", static_cast<std::size_t>(DIMSIZE[0]), &d.DIMDID[0]));
  if (!begins_with(NAMdim[0], "time")) stop_with(freeform_record() << "Sorry, NAMdim(0) must be 'time' .");
  handle_err(routine, nc_def_var(ncid, "time", NC_FLOAT, 1, &d.DIMDID[0], &d.DIMVID[0]));

  for (int j = 1; j <= NDIM; ++j) {
    d.names[j] = varsize_cut(NAMdim[j]);
    handle_err(routine, nc_def_dim(ncid, d.names[j].c_str(), static_cast<std::size_t>(DIMSIZE[j]), &d.DIMDID[j]));
    handle_err(routine, nc_def_var(ncid, d.names[j].c_str(), NC_FLOAT, 1, &d.DIMDID[j], &d.DIMVID[j]));
  }

  // Only the last entry of the list can ask for per-level ranges.
  d.level_ranges = begins_with(last_entry, "[var]_range");
  if (d.level_ranges) handle_err(routine, nc_def_dim(ncid, "MinMax", 2, &d.minmax_id));
  return d;
}

// The dimension ids of a variable's used slots, in array order (slot 1,
// x, fastest); a slot naming no dimension ends the run.
std::vector<int> slot_dimensions(const defined_dims& d, std::span<const padded_text> slots) {
  std::vector<int> dims;
  for (const padded_text& slot : slots) {
    if (!slot_used(slot)) continue;
    const std::string wanted = varsize_cut(slot);
    int found = -1;
    for (std::size_t j = 0; j < d.names.size() && found < 0; ++j)
      if (padded_text::same_text(wanted, d.names[j])) found = static_cast<int>(j);
    if (found < 0) stop_with(freeform_record() << "KZscreate-ERROR: Dimension not found:" + wanted);
    dims.push_back(d.DIMDID[static_cast<std::size_t>(found)]);
  }
  return dims;
}

// The float attributes of the list on one data variable. Those that fail
// are only counted (false), so that the file is finished first.
bool put_listed_attributes(int ncid, int varid, int NATT, std::span<const padded_text> ATTNAME,
                           std::span<const int> ATTNVAL) {
  bool all_put = true;
  for (int k = 0; k < NATT; ++k) {
    const padded_text& entry = ATTNAME[k];
    if (entry.length() == 0 || entry[0] == ' ') continue;
    const std::string_view key = entry.view().substr(0, list_key_length);
    int status = NC_NOERR;
    if (key == "valid_range") {
      const std::array<float, 2> range{kzparams().valid_range_min, kzparams().valid_range_max};
      status = nc_put_att_float(ncid, varid, "valid_range", NC_FLOAT, 2, range.data());
    } else if (key == "[var]_range") {
      continue;
    } else if (ATTNVAL[k] == 1 || ATTNVAL[k] == 2) {
      const std::array<float, 2> zeros{0.0f, 0.0f};
      status = nc_put_att_float(ncid, varid, varsize_cut(entry).c_str(), NC_FLOAT,
                                static_cast<std::size_t>(ATTNVAL[k]), zeros.data());
    }
    if (status != NC_NOERR) all_put = false;
  }
  return all_put;
}

// One data variable: its per-level range variable when it has all four
// slots and the ranges are asked for, the variable itself, its text
// attributes (VARLONG turns into its standard-name form in place) and the
// listed float attributes. False when a float attribute failed.
bool define_variable(int ncid, const defined_dims& d, const padded_text& VARNAME,
                     std::span<const padded_text> slots, const padded_text& VARUNITS, padded_text& VARLONG,
                     int NATT, std::span<const padded_text> ATTNAME, std::span<const int> ATTNVAL) {
  const std::vector<int> dims = slot_dimensions(d, slots);

  const std::string name = varsize_cut(VARNAME);
  if (dims.size() == 4 && d.level_ranges) {
    const std::string range_name = name + "_range";
    if (range_name.size() > range_name_width)
      stop_with(freeform_record() << "KZscreate - Error: range variable name too long:" + range_name);
    const std::array<int, 2> range_dims{d.minmax_id, dims[2]};  // netCDF order: two values per level
    int range_id;
    handle_err(routine, nc_def_var(ncid, range_name.c_str(), NC_FLOAT, 2, range_dims.data(), &range_id));
  }

  const std::vector<int> nc_dims(dims.rbegin(), dims.rend());
  int varid;
  handle_err(routine_field,
             nc_def_var(ncid, name.c_str(), NC_FLOAT, static_cast<int>(nc_dims.size()), nc_dims.data(), &varid));

  const std::string units = varsize_cut(VARUNITS);
  put_text(ncid, varid, "units", units);
  if (units == "[sigma]" || units == "sigma_level") put_text(ncid, varid, "positive", "down");
  put_text(ncid, varid, "long_name", varsize_cut(VARLONG));
  const int long_length = varsize(VARLONG);
  to_standard_name(VARLONG, long_length);
  put_text(ncid, varid, "standard_name", std::string(VARLONG.first(static_cast<std::size_t>(long_length))));

  return put_listed_attributes(ncid, varid, NATT, ATTNAME, ATTNVAL);
}

void put_coordinate_attributes(int ncid, const defined_dims& d, std::span<const padded_text> NAMdim,
                               std::span<const padded_text> DIMUNITS) {
  for (std::size_t j = 0; j < d.names.size(); ++j) {
    const std::string long_name = varsize_cut(NAMdim[j]);
    put_text(ncid, d.DIMVID[j], "units", varsize_cut(DIMUNITS[j]));
    put_text(ncid, d.DIMVID[j], "long_name", long_name);
    put_text(ncid, d.DIMVID[j], "standard_name", long_name);
  }
}

void put_global_attributes(int ncid, const padded_text& TITLE) {
  put_text(ncid, NC_GLOBAL, "title", varsize_cut(TITLE));
  put_text(ncid, NC_GLOBAL, "institution", varsize_cut(institution_text()));
  put_text(ncid, NC_GLOBAL, "history", history_text());
  put_text(ncid, NC_GLOBAL, "netcdf", varsize_cut(padded_text(nc_inq_libvers())));
}

// Values 1..DIMSIZE(j) of each dimension j from DIMVAL(1, j), in data mode.
void write_coordinate_values(int ncid, const defined_dims& d, std::span<const int> DIMSIZE, int MAXVAL,
                             std::span<const float> DIMVAL) {
  for (std::size_t j = 0; j < d.names.size(); ++j) {
    if (DIMSIZE[j] <= 0) continue;  // an unlimited dimension starts without records
    const std::size_t start = 0;
    const std::size_t count = static_cast<std::size_t>(DIMSIZE[j]);
    const float* values = DIMVAL.data() + j * static_cast<std::size_t>(MAXVAL);
    handle_err(routine, nc_put_vara_float(ncid, d.DIMVID[j], &start, &count, values));
  }
}

}  // namespace

const padded_text& institution_text() {
  static const padded_text text(institution_width, OBSMATCH_INSTITUTION);
  return text;
}

void KZscreate(const padded_text& FILEnam, const padded_text& TITLE, int NDIM, std::span<const int> DIMSIZE,
               int MAXVAL, std::span<const padded_text> NAMdim, std::span<const padded_text> DIMUNITS,
               std::span<const float> DIMVAL, [[maybe_unused]] int MAXVAR, int NVAR,
               std::span<const padded_text> VARNAME, std::span<const padded_text> VARDIMS,
               std::span<const padded_text> VARUNITS, std::span<padded_text> VARLONG, int NATT,
               std::span<const padded_text> ATTNAME, std::span<const int> ATTNVAL, int& FILEid) {
  first_call_reset();
  check_arguments(NDIM, DIMSIZE, MAXVAL, NAMdim, DIMUNITS, DIMVAL, NVAR, VARNAME, VARDIMS, VARUNITS, VARLONG, NATT,
                  ATTNAME, ATTNVAL);

  const std::string file = varsize_cut(FILEnam);
  handle_err(routine, nc_create(file.c_str(), NC_CLOBBER, &FILEid));
  track_dataset(FILEid);
  const int ncid = FILEid;

  const defined_dims dims = define_dimensions(ncid, NDIM, DIMSIZE, NAMdim, ATTNAME[NATT - 1]);
  bool attribute_failed = false;
  for (int i = 0; i < NVAR; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (!define_variable(ncid, dims, VARNAME[at], VARDIMS.subspan(4 * at, 4), VARUNITS[at], VARLONG[at], NATT,
                         ATTNAME, ATTNVAL))
      attribute_failed = true;
  }
  put_coordinate_attributes(ncid, dims, NAMdim, DIMUNITS);
  put_global_attributes(ncid, TITLE);
  handle_err(routine, nc_enddef(ncid));
  write_coordinate_values(ncid, dims, DIMSIZE, MAXVAL, DIMVAL);

  if (attribute_failed) stop_run(screate_failed_attributes);
}

}  // namespace fieldio
