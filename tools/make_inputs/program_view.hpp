// What the evaluation program will make of the generated station table:
// the reader's period filter and Bedmap2 completion, and the selection of
// the stations within 20 km of a mask-grid candidate pixel. Each step is
// redone here with the program's own single-precision arithmetic, so that
// the counts in the manifest are the counts the program reports. Its rules
// (the candidate rule among them), angles, distance, projection and
// Bedmap2 search come from its header-only files; only the loop of the
// selection is written here: the program finds the nearest candidate, this
// view only whether one lies within the radius.
#pragma once

#include "bedmap.hpp"
#include "bedmap_projection.hpp"
#include "field_2d.hpp"
#include "ice_sheet.hpp"
#include "mask_grid.hpp"
#include "run_years.hpp"
#include "station_rules.hpp"

namespace make_inputs {

// The program's period and selection rules, from its own headers.
inline constexpr int first_kept_year = obsmatch::first_cube_year;
inline constexpr int last_kept_year = obsmatch::last_cube_year;
using obsmatch::missing_elevation;
using obsmatch::selection_radius_km;

// A station record's values as the program reads them from the text.
struct station_values {
  float lat = 0.0f;  // degrees
  float lon = 0.0f;  // degrees, as written (may lie outside -180..180)
  float elevation = 0.0f;
  int yr1 = 0, mm1 = 0, yr2 = 0, mm2 = 0;
};

enum class reader_fate { dropped_period, dropped_elevation, kept };

class program_view {
public:
  program_view(const ice_sheet& sheet, const mask_grid& mask);

  // The reader's verdict on a record.
  reader_fate read(const station_values& s) const;

  // True when a candidate pixel of the mask grid (GLM 1, or latitude -89.5
  // or less) lies strictly closer than radius_km to the station.
  bool near_candidate(float lat_deg, float lon_deg, float radius_km) const;

  // The elevation the reader takes from Bedmap2 for a station: the height
  // at the pixel the program's search picks, missing (-9999) when the
  // station projects off the grid.
  float bedmap_elevation(float lat_deg, float lon_deg) const;

private:
  const ice_sheet& sheet_;
  bedmap_file_view bedmap_;
  obsmatch::bedmap_projection projection_;  // the station reader's
  field_2d lon_rad_;    // mask-grid longitudes brought into -180..180, radians
  field_2d lat_rad_;
  field_2d candidate_;  // 1 where the selection may accept the pixel
};

}  // namespace make_inputs
