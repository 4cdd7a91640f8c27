// Great-circle distance between two points on a sphere of 6371 km.
//
// Single precision, every operation rounded to single precision, in this
// order (point 1 = (lon1, lat1), point 2 = (lon2, lat2), radians):
//   s_phi = sin((lat1 - lat2) * 0.5)
//   c2 = cos(lat2), c1 = cos(lat1)
//   s_lam = sin((lon1 - lon2) * 0.5)
//   a = s_phi * s_phi + ((c2 * c1) * s_lam) * s_lam
//   d = (2 * atan2(sqrt(a), sqrt(1 - a))) * 6371
// The grid searches pass the grid pixel as point 1 and the station as
// point 2. When rounding makes a exceed 1 the result is NaN, and a NaN
// distance fails every acceptance test of a search.
#pragma once

#include <math.h>

namespace obsmatch {

// Mean earth radius (km) of the spherical distance.
inline constexpr float earth_radius_km = 6371.0f;

// The distance with the two cosines supplied by the caller: c1 = cosf(lat1)
// and c2 = cosf(lat2). A search that keeps cosf(lat) of every pixel and of
// the station gets bit for bit the distance below, since cosf of a given
// value is the same whenever it is taken.
inline float distance_with_cosines(float lon1, float lat1, float c1, float lon2, float lat2, float c2) {
  const float s_phi = sinf((lat1 - lat2) * 0.5f);
  const float s_lam = sinf((lon1 - lon2) * 0.5f);
  const float a = s_phi * s_phi + ((c2 * c1) * s_lam) * s_lam;
  return (2.0f * atan2f(sqrtf(a), sqrtf(1.0f - a))) * earth_radius_km;
}

// Distance in km between (lon1, lat1) and (lon2, lat2), radians.
float distance(float lon1, float lat1, float lon2, float lat2);

}  // namespace obsmatch
