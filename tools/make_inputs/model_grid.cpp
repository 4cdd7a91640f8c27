/*
 * Builds the constant and climate fields of the 11-km model grid by sampling the ice sheet at 3 x
 * 3 points per pixel, then writes the constant fields to a NetCDF file. Fractions come from
 * counting sample kinds, and height and climate from sums over the samples. ICE is then
 * overwritten with codes on the outer frame and on a seeded share of partly covered pixels. The
 * seed steers only those codes. write_constants_file reads the fields and the xx and yy vectors,
 * so it needs a grid built here.
 */
#include "model_grid.hpp"

#include <netcdf.h>

#include "grids.hpp"
#include "nc_out.hpp"
#include "prng.hpp"

namespace make_inputs {

namespace {
constexpr int samples_per_axis = 3;
constexpr int samples = samples_per_axis * samples_per_axis;
constexpr float ice_code_frame = 255.0f;       // "undefined" on the outer frame
constexpr float ice_code_low = 101.0f;         // first code that is no percentage
// Each partly covered inner pixel has this chance of getting a code, decided by a hash of its
// indices.
constexpr double coded_coast_share = 0.04;     // share of partly ice-covered pixels coded
constexpr int coded_range = 50;                // codes 101..150
constexpr std::uint64_t coding_stream = 0x1CEC0DE;
}  // namespace

model_grid build_model_grid(const ice_sheet& sheet, std::uint64_t seed) {
  model_grid g;
  for (field_2d* f : {&g.lon, &g.lat, &g.sol, &g.ice, &g.ground, &g.sh10, &g.accumulation, &g.melt})
    *f = field_2d(model_nx, model_ny);
  g.xx.resize(model_nx);
  g.yy.resize(model_ny);
  for (int i = 1; i <= model_nx; ++i) g.xx[static_cast<std::size_t>(i - 1)] = static_cast<float>(model_x_km(i));
  for (int j = 1; j <= model_ny; ++j) g.yy[static_cast<std::size_t>(j - 1)] = static_cast<float>(model_y_km(j));

  // Mixing a constant stream number into the seed keeps the coding hash apart from the other
  // seeded noises.
  const std::uint64_t coding = seed ^ mix64(coding_stream);
  for (int j = 1; j <= model_ny; ++j) {
    for (int i = 1; i <= model_nx; ++i) {
      const xy_km centre = model_pixel(i, j);
      const lonlat_deg ll = from_polar_stereo(centre.x, centre.y);
      g.lon(i, j) = static_cast<float>(ll.lon);
      g.lat(i, j) = static_cast<float>(ll.lat);
      int ice = 0, grounded = 0;
      double height = 0.0, acc = 0.0, melt = 0.0;
      for (int a = 0; a < samples_per_axis; ++a) {
        for (int b = 0; b < samples_per_axis; ++b) {
          // The offsets (a - 1) are -1, 0 and +1 thirds of the spacing. With an 11-km spacing the
          // samples fall at about -3.67, 0 and +3.67 km, the centres of a 3 x 3 split of the
          // pixel.
          const double x = centre.x + (a - 1) * grid_spacing_km / samples_per_axis;
          const double y = centre.y + (b - 1) * grid_spacing_km / samples_per_axis;
          const surface_point p = sheet.at(x, y);
          // Ocean samples add nothing to the sums. Height is still divided by all nine samples, so
          // ocean counts as 0 in SH.
          if (p.kind == surface_kind::ocean) continue;
          ++ice;
          if (p.kind == surface_kind::grounded) ++grounded;
          height += p.height_m;
          acc += sheet.accumulation(x, y, p);
          melt += sheet.summer_melt(x, y, p);
        }
      }
      g.sol(i, j) = ice > 0 ? 1.0f : 0.0f;
      // Example: 5 ice samples give 100 * 5 / 9 = 55.6 %. If 3 of them are grounded, GROUND is 3 /
      // 9 = 0.333.
      g.ice(i, j) = static_cast<float>(100.0 * ice / samples);
      g.ground(i, j) = static_cast<float>(static_cast<double>(grounded) / samples);
      g.sh10(i, j) = static_cast<float>(10.0 * height / samples);
      if (ice > 0) {
        // Climate is averaged over the ice samples only, unlike SH. The guard on ice > 0 avoids a
        // division by zero on pure ocean.
        g.accumulation(i, j) = static_cast<float>(acc / ice);
        g.melt(i, j) = static_cast<float>(melt / ice);
      }
      // The frame test comes before the coding test, so frame pixels always hold 255, even when
      // they are partly covered.
      const bool frame = i == 1 || j == 1 || i == model_nx || j == model_ny;
      if (frame) {
        g.ice(i, j) = ice_code_frame;
      } else if (ice > 0 && ice < samples && hash_unit(coding, i, j) < coded_coast_share) {
        // The hash in [0, 1) times 50 truncates to 0..49. For example, 0.37 gives 18, so the code
        // is 119.
        g.ice(i, j) = ice_code_low + static_cast<float>(static_cast<int>(hash_unit(coding, i, j, 1) * coded_range));
      }
    }
  }
  return g;
}

// Writes only the constant fields. Accumulation and melt are left for the SMB file.
void write_constants_file(const std::string& path, const model_grid& grid) {
  nc_out file(path, NC_CLOBBER);
  const int ydim = file.coordinate("y", "km", "y coordinate of projection", grid.yy);
  const int xdim = file.coordinate("x", "km", "x coordinate of projection", grid.xx);
  const int xx = file.var("XX", {xdim}, "km", "x coordinate of the grid points");
  const int yy = file.var("YY", {ydim}, "km", "y coordinate of the grid points");
  struct field_def {
    const char* name;
    const char* units;
    const char* long_name;
    const field_2d* values;
  };
  const field_def fields[] = {
      {"LON", "degrees_east", "longitude", &grid.lon},
      {"LAT", "degrees_north", "latitude", &grid.lat},
      {"SOL", "1", "land-sea mask: 1 land or ice", &grid.sol},
      {"SH", "0.1 m", "surface height times 10", &grid.sh10},
      {"ICE", "%", "ice cover; 101 and above are codes", &grid.ice},
      {"GROUND", "1", "grounded ice fraction", &grid.ground},
  };
  // Every variable must be defined before end_define. The data is written only after it, in the
  // same order as the fields.
  int ids[std::size(fields)];
  for (std::size_t k = 0; k < std::size(fields); ++k)
    ids[k] = file.var(fields[k].name, {ydim, xdim}, fields[k].units, fields[k].long_name);
  file.global_text("title", "Synthetic constant fields of the 11-km model grid");
  file.end_define();
  file.put(xx, grid.xx);
  file.put(yy, grid.yy);
  const std::vector<std::size_t> start{0, 0};
  const std::vector<std::size_t> count{model_ny, model_nx};
  for (std::size_t k = 0; k < std::size(fields); ++k) file.put(ids[k], start, count, fields[k].values->data());
  file.close();
}

}  // namespace make_inputs
