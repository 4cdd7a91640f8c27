// The synthetic Antarctica: an ice sheet on projected (EPSG:3031) km.
//
// Seen from the pole, the coast is a star-shaped curve traced from the
// latitudes of Antarctica's coast every 10 degrees of longitude, shrunk by
// 12 % so that it stays well inside the 11-km grids, with small seeded
// harmonics and a narrow peninsula toward 62 W. Ice shelves fill the Ross
// and Ronne-Filchner embayments, a narrow one at 71 E and a patchy fringe
// along the coast. The grounded ice rises as a Vialov-like dome, higher
// toward East Antarctica, to about 4000 m; it drops to the grounding line
// over about a hundred km and to the peninsula's coasts from a spine of
// about 1600 m. Small patches without ice data (the Bedmap2 mask value -1)
// dot the grounded ice.
//
// Every query is a pure function of the seed and the position, so any
// pixel can be recomputed, which is how the station table predicts what
// the evaluation program will find in Bedmap2.
#pragma once

#include <cstdint>
#include <vector>

namespace make_inputs {

enum class surface_kind { ocean, shelf, grounded };

struct surface_point {
  surface_kind kind = surface_kind::ocean;
  double height_m = 0.0;    // surface height above sea level; 0 over the ocean
  bool no_data = false;     // grounded ice inside a patch without ice data
};

// A patch of grounded ice without ice data, a disc in projected km.
struct no_data_patch {
  double x_km = 0.0;
  double y_km = 0.0;
  double radius_km = 0.0;
};

class ice_sheet {
public:
  explicit ice_sheet(std::uint64_t seed);

  surface_point at(double x_km, double y_km) const;

  // Distance (km) from the pole to the coast, and to the grounding line,
  // in the direction of (x, y).
  double coast_radius(double x_km, double y_km) const;
  double grounding_radius(double x_km, double y_km) const;

  // Mean annual accumulation (mm w.e. per year, i.e. kg m-2 a-1) before melt.
  double accumulation(double x_km, double y_km, const surface_point& p) const;
  // Melt rate of the peak summer month, as mm w.e. per year; zero inland.
  double summer_melt(double x_km, double y_km, const surface_point& p) const;

  const std::vector<no_data_patch>& patches() const { return patches_; }

private:
  double table_value(const std::vector<double>& table, double x_km, double y_km) const;
  const no_data_patch* patch_near(double x_km, double y_km) const;

  std::uint64_t seed_;
  std::vector<double> body_;       // coast radius without the peninsula
  std::vector<double> coast_;      // coast radius per direction sample
  std::vector<double> grounding_;  // grounding-line radius per direction sample
  std::vector<no_data_patch> patches_;
  std::vector<int> patch_of_cell_;  // index into patches_ per patch cell, -1 when none
};

}  // namespace make_inputs
