// The fixed rules by which the run keeps, completes and selects stations:
// the missing elevation, the Bedmap2 search around a projected station and
// the selection on the mask grid. Header-only: the input generator predicts
// the program's counts with these same values.
#pragma once

namespace obsmatch {

// Station elevation (m) that stands for a missing value, in "data.csv" and
// after a Bedmap2 search that found nothing.
inline constexpr float missing_elevation = -9999.0f;

// Bedmap2 search: half width of the window in pixels (11 x 11 pixels of
// 1 km), and the acceptance radius (km) the search starts from.
inline constexpr int bedmap_window_half_width = 5;
inline constexpr float bedmap_search_radius_km = 5.0f;
// Shift (km) from a projected coordinate to the search's centre index on a
// grid of n points: n/2 (3333.5 for the 6667 points of Bedmap2), added
// before the truncation toward zero.
inline float bedmap_centre_shift(int n) { return static_cast<float>(n) * 0.5f; }

// Mask-grid selection: latitudes at or below this (degrees) are candidates
// whatever their GLM.
inline constexpr float pole_latitude_deg = -89.5f;
// A station stays when its nearest candidate lies closer than this (km).
inline constexpr float selection_radius_km = 20.0f;

}  // namespace obsmatch
