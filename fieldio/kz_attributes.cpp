// Attribute writers: one text or float attribute on a variable (or, for
// text, on the file itself) of a dataset open for writing.
#include <netcdf.h>

#include <string>

#include "kz_settings.hpp"
#include "libKZ_fast.hpp"

namespace fieldio {

namespace {

// The variable name that means the dataset itself (text attributes only).
constexpr std::string_view global_target = "GLOBAL_ATT";

// The id of the variable `name`; false, after the not-found record, when
// the dataset has no such variable.
bool find_variable(int FILEid, const std::string& name, std::string_view routine_text, int& varid) {
  if (nc_inq_varid(FILEid, name.c_str(), &varid) == NC_NOERR) return true;
  message({routine_text, " -ERROR : Variable ", name, " not found -> not written."});
  return false;
}

}  // namespace

void KZwcatt(int FILEid, const padded_text& VARname, const padded_text& ATTname, const padded_text& ATTtext) {
  static const padded_text routine("KZwcatt");
  const std::string name = varsize_cut(VARname);
  int varid = NC_GLOBAL;
  if (!padded_text::same_text(name, global_target) && !find_variable(FILEid, name, routine.view(), varid)) return;
  // The caller's file is in data mode: define mode only around the write.
  handle_err(routine, nc_redef(FILEid));
  const std::string text = varsize_cut(ATTtext);
  handle_err(routine, nc_put_att_text(FILEid, varid, varsize_cut(ATTname).c_str(), text.size(), text.c_str()));
  handle_err(routine, nc_enddef(FILEid));
}

void KZwratt(int FILEid, const padded_text& VARname, const padded_text& ATTname, int NVAL,
             std::span<const float> VALUES) {
  static const padded_text routine("KZwratt");
  int varid;
  if (!find_variable(FILEid, varsize_cut(VARname), routine.view(), varid)) return;
  require_values(routine.view(), VALUES.size(), static_cast<std::size_t>(NVAL < 0 ? 0 : NVAL));
  // In data mode netCDF accepts only the replacement of an attribute that
  // takes no more room than before; the mode is the caller's.
  handle_err(routine, nc_put_att_float(FILEid, varid, varsize_cut(ATTname).c_str(), NC_FLOAT,
                                       static_cast<std::size_t>(NVAL), VALUES.data()));
}

}  // namespace fieldio
