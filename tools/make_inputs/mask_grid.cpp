/*
 * Samples the ice sheet at the centre of each mask-grid pixel to fill longitude, latitude and the
 * GLM land mask, then writes those three fields and the km coordinates to a NetCDF file through
 * nc_out. build_mask_grid must run first, since write_mask_file only copies the fields it is
 * given.
 */
#include "mask_grid.hpp"

#include <netcdf.h>

#include <vector>

#include "grids.hpp"
#include "nc_out.hpp"

namespace make_inputs {

namespace {
// Longitudes west of this are stored shifted by one turn.
constexpr double shifted_west_of_deg = -90.0;
}  // namespace

mask_grid build_mask_grid(const ice_sheet& sheet) {
  mask_grid g{field_2d(mask_nx, mask_ny), field_2d(mask_nx, mask_ny), field_2d(mask_nx, mask_ny)};
  for (int c = 1; c <= mask_ny; ++c) {
    for (int r = 1; r <= mask_nx; ++r) {
      const xy_km p = mask_pixel(r, c);
      const lonlat_deg ll = from_polar_stereo(p.x, p.y);
      // Example: a pixel at longitude -120 is stored as 240, while -90 and anything east of it
      // stay as they are, so stored values lie between -90 and 270.
      g.lon(r, c) = static_cast<float>(ll.lon < shifted_west_of_deg ? ll.lon + 360.0 : ll.lon);
      g.lat(r, c) = static_cast<float>(ll.lat);
      switch (sheet.at(p.x, p.y).kind) {
        case surface_kind::grounded: g.glm(r, c) = glm_grounded; break;
        case surface_kind::shelf: g.glm(r, c) = glm_shelf; break;
        case surface_kind::ocean: g.glm(r, c) = glm_ocean; break;
      }
    }
  }
  return g;
}

void write_mask_file(const std::string& path, const mask_grid& grid) {
  nc_out file(path, NC_CLOBBER);
  std::vector<float> xs(mask_nx), ys(mask_ny);
  for (int r = 1; r <= mask_nx; ++r) xs[static_cast<std::size_t>(r - 1)] = static_cast<float>(mask_x_km(r));
  for (int c = 1; c <= mask_ny; ++c) ys[static_cast<std::size_t>(c - 1)] = static_cast<float>(mask_y_km(c));
  // The count {mask_ny, mask_nx} writes each field's data() as one block, so y is the slow
  // dimension and the fields' storage must run along x first.
  const int ydim = file.coordinate("y", "km", "y coordinate of projection (central meridian 90E)", ys);
  const int xdim = file.coordinate("x", "km", "x coordinate of projection (central meridian 90E)", xs);
  const int lon = file.var("LON", {ydim, xdim}, "degrees_east", "longitude");
  const int lat = file.var("LAT", {ydim, xdim}, "degrees_north", "latitude");
  const int glm = file.var("GLM", {ydim, xdim}, "1", "land mask: 1 grounded ice, 2 ice shelf, 0 ocean");
  file.global_text("title", "Synthetic mask of the statistics grid");
  // Ending define mode also writes the queued x and y coordinate values. Field data can only be
  // put after this point.
  file.end_define();
  const std::vector<std::size_t> start{0, 0};
  const std::vector<std::size_t> count{mask_ny, mask_nx};
  file.put(lon, start, count, grid.lon.data());
  file.put(lat, start, count, grid.lat.data());
  file.put(glm, start, count, grid.glm.data());
  file.close();
}

}  // namespace make_inputs
