// Coordinate lookups (KZgtime, KZgindx, KZfindx) and the version texts.
//
// The lookups read every probe from the file, one value at a time, and
// keep nothing between calls. Values are single precision, indices 1-based.
// A variable of several dimensions is read along its first (slowest)
// dimension, the others at index 1; a scalar has no first dimension and
// ends the run with the netCDF report of the dimension query.
#include <netcdf.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kz_settings.hpp"
#include "libKZ_fast.hpp"

namespace fieldio {

namespace {

// Flag of "no upper or following value", and of "no value near enough".
constexpr float no_value = -1.0f;
constexpr int no_index = -1;
// The nearest-value search starts from this distance; a nearest distance
// above the miss limit counts as no value found.
constexpr float search_start_distance = 1.0E10f;
constexpr float miss_distance = 1.0E9f;

constexpr const char* kz_version_text = "2005.03.31";
constexpr std::size_t version_width = 80;

// A one-dimensional coordinate in a dataset: its values v(1..length).
struct coordinate {
  int ncid;
  int varid;
  int length;
  const char* routine;  // name in the failure reports

  float value(int k) const {
    std::array<std::size_t, NC_MAX_VAR_DIMS> index{};
    index[0] = static_cast<std::size_t>(k - 1);
    float v = 0.0f;
    handle_err(routine, nc_get_var1_float(ncid, varid, index.data(), &v));
    return v;
  }
};

// The named variable and the length of its first dimension.
coordinate named_coordinate(int FILEid, const padded_text& VARname, const char* routine) {
  coordinate c{FILEid, -1, 0, routine};
  handle_err(routine, nc_inq_varid(FILEid, varsize_cut(VARname).c_str(), &c.varid));
  std::vector<int> dimids(NC_MAX_VAR_DIMS, -1);  // a scalar leaves -1: an invalid dimension
  handle_err(routine, nc_inq_var(FILEid, c.varid, nullptr, nullptr, nullptr, dimids.data(), nullptr));
  std::size_t length = 0;
  handle_err(routine, nc_inq_dim(FILEid, dimids[0], nullptr, &length));
  c.length = static_cast<int>(length);
  return c;
}

// Brackets `requested` by bisection, the values taken as ascending: K is
// the last index whose value is not above it (1 below the first value);
// at or above the upper value the bracket moves up and its top is flagged.
void bisect(const coordinate& c, float requested, float& lower, float& upper, int& K) {
  int lo = 1;
  int up = c.length;
  while (up - lo > 1) {
    const int mid = (lo + up) / 2;
    if (c.value(mid) > requested)
      up = mid;
    else
      lo = mid;
  }
  K = lo;
  lower = c.value(lo);
  upper = c.value(up);
  if (requested >= upper) {
    lower = upper;
    K = up;
    upper = no_value;
  }
}

}  // namespace

void KZgtime(int FILEid, float RQtime, float& T1, float& T2, int& K) {
  constexpr const char* routine = "KZgtime";
  coordinate c{FILEid, -1, 0, routine};
  int dimid;
  std::size_t length = 0;
  handle_err(routine, nc_inq_dimid(FILEid, "time", &dimid));
  handle_err(routine, nc_inq_dim(FILEid, dimid, nullptr, &length));
  c.length = static_cast<int>(length);
  handle_err(routine, nc_inq_varid(FILEid, "time", &c.varid));
  bisect(c, RQtime, T1, T2, K);
}

void KZgindx(int FILEid, const padded_text& VARname, float RQval, float& V1, float& V2, int& K) {
  bisect(named_coordinate(FILEid, VARname, "KZgindex"), RQval, V1, V2, K);
}

void KZfindx(int FILEid, const padded_text& VARname, float RQval, float& V1, float& V2, int& K) {
  const coordinate c = named_coordinate(FILEid, VARname, "KZfindex");
  float nearest = search_start_distance;
  int taken = 0;
  for (int k = 1; k <= c.length; ++k) {
    const float distance = std::fabs(c.value(k) - RQval);
    if (distance < nearest) {  // ties keep the first index
      taken = k;
      nearest = distance;
    }
  }
  if (taken > 0) {
    K = taken;
    V1 = c.value(taken);
    V2 = taken < c.length ? c.value(taken + 1) : no_value;
  }
  // Always so when nothing was taken; V1 then stays as the caller had it.
  if (nearest > miss_distance) {
    K = no_index;
    V2 = no_value;
  }
}

void KZversion(padded_text& KZver, padded_text& NCver) {
  // Both results take the caller's lengths (80 characters).
  KZver = padded_text(version_width, kz_version_text).view();
  NCver = padded_text(version_width, nc_inq_libvers()).view();
}

}  // namespace fieldio
