// Reading a text attribute ("units", "title", ...) as the library's
// readers take it.
#pragma once

#include <string>

namespace fieldio {

// Reads the text attribute `name` of variable `varid` (NC_GLOBAL: of the
// dataset) into `text` and returns the netCDF status. The text ends at its
// first NUL, as ncdump shows it: an NC_CHAR attribute gives its characters
// up to the first NUL, or all of them when there is none. A netCDF-4
// NC_STRING attribute of one value, which is how netCDF4-python stores text
// with characters outside ASCII ("°C"), gives its string (which ends at its
// first NUL as well) as if it were NC_CHAR. A missing attribute gives
// NC_ENOTATT; one of another type, or of several strings, gives the NC_ECHAR
// of netCDF's text read. `text` is left as it was on any failure.
int get_text_attribute(int ncid, int varid, const char* name, std::string& text);

}  // namespace fieldio
