// Angles in the evaluation: its value of pi, degrees to radians and the
// longitude range. Single precision throughout.
//
// Bedmap2's projection converts degrees its own way, one multiplication by
// its published constant bedmap_deg_to_rad; every other angle of the run is
// (deg * pi) / 180 with the evaluation's pi, two roundings. The results can
// differ in the last bit, so each kind of angle keeps its own conversion.
#pragma once

namespace obsmatch {

// The value of pi used throughout the evaluation (single precision).
inline constexpr float evaluation_pi = 3.141592f;

// Degrees to radians as everywhere in the evaluation: (deg * pi) / 180 in
// single precision, multiplication first.
inline float to_radians(float degrees) { return degrees * evaluation_pi / 180.0f; }

// Radians in a degree, as the Bedmap2 projection has it (see above).
inline constexpr float bedmap_deg_to_rad = 0.017453289f;

// Brings a longitude in degrees into -180..180 with at most one correction
// each way: +360 below -180, then -360 above 180.
inline float longitude_in_range(float lon_deg) {
  constexpr float half_turn_deg = 180.0f;
  constexpr float full_turn_deg = 360.0f;
  float lon = lon_deg;
  if (lon < -half_turn_deg) lon = lon + full_turn_deg;
  if (lon > half_turn_deg) lon = lon - full_turn_deg;
  return lon;
}

}  // namespace obsmatch
