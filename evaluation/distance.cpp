/*
 * Takes cosf of both latitudes and passes them to distance_with_cosines.
 */
#include "distance.hpp"

namespace obsmatch {

float distance(float lon1, float lat1, float lon2, float lat2) {
  return distance_with_cosines(lon1, lat1, cosf(lat1), lon2, lat2, cosf(lat2));
}

}  // namespace obsmatch
