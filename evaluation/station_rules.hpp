// The fixed rules by which the run keeps, completes and selects stations:
// the missing elevation and the selection on the mask grid (the Bedmap2
// search: bedmap_window_search.hpp). Header-only: the input generator
// predicts the program's counts with these same rules.
#pragma once

namespace obsmatch {

// Station elevation (m) that stands for a missing value, in "data.csv" and
// after a Bedmap2 search that found nothing.
inline constexpr float missing_elevation = -9999.0f;

// Mask-grid selection: latitudes at or below this (degrees) are candidates
// whatever their GLM.
inline constexpr float pole_latitude_deg = -89.5f;
// A station stays when its nearest candidate lies closer than this (km).
inline constexpr float selection_radius_km = 20.0f;

// A mask-grid pixel at the pole, from its latitude in degrees as read: the
// mask file's GLM is not relied on there. A NaN latitude lies nowhere near.
inline bool pole_pixel(float lat_deg) { return lat_deg <= pole_latitude_deg; }
// The candidate rule of the selection, from the pixel's latitude (degrees)
// and its "GLM" as read: a pole pixel, or one whose GLM equals 1.
inline bool mask_candidate(float lat_deg, float glm) { return pole_pixel(lat_deg) || glm == 1.0f; }

}  // namespace obsmatch
