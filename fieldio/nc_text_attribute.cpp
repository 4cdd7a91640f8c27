#include "nc_text_attribute.hpp"

#include <netcdf.h>

#include <cstddef>
#include <utility>

namespace fieldio {

int get_text_attribute(int ncid, int varid, const char* name, std::string& text) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  int status = nc_inq_att(ncid, varid, name, &type, &length);
  if (status != NC_NOERR) return status;
  if (type == NC_STRING && length == 1) {
    char* value = nullptr;
    status = nc_get_att_string(ncid, varid, name, &value);
    if (status == NC_NOERR) text = value != nullptr ? value : "";
    if (value != nullptr) nc_free_string(1, &value);
    return status;
  }
  std::string stored(length, ' ');
  status = nc_get_att_text(ncid, varid, name, stored.data());
  if (status != NC_NOERR) return status;
  // Writers in C often store the closing NUL with the text, and netCDF-4
  // may hold an empty text as one NUL: the text ends there, as ncdump
  // shows it.
  if (const std::size_t end = stored.find('\0'); end != std::string::npos) stored.resize(end);
  text = std::move(stored);
  return status;
}

}  // namespace fieldio
