/*
 * Builds the synthetic Bedmap2 file. bedmap_pixel turns the ice sheet's surface at a pixel's km
 * position into a rounded height and a mask code. write_bedmap defines the netCDF-4 file, then
 * fills it block by block. For each block of up to 32 rows, worker threads compute interleaved
 * rows into two row buffers. The main thread joins them and then writes both variables, so the
 * buffers are reused only after their block is written.
 */
#include "bedmap.hpp"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "field_2d.hpp"
#include "nc_out.hpp"

namespace make_inputs {

namespace {
// Rows per chunk (and per block computed at once): 32 rows of 6667 floats
// are 853 KB, a comfortable HDF5 chunk that reads back quickly.
constexpr int rows_per_chunk = 32;
// The thread count used is min(4, hardware_concurrency), but at least 1, since
// hardware_concurrency may report 0.
constexpr unsigned max_threads = 4;
}  // namespace

bedmap_value bedmap_pixel(const ice_sheet& sheet, int c, int r) {
  const surface_point p = sheet.at(bedmap_km(c), bedmap_km(r));
  switch (p.kind) {
    case surface_kind::ocean:
      return {bedmap_missing_height, mask_ocean};
    case surface_kind::shelf:
      return {static_cast<float>(std::round(p.height_m)), mask_shelf};
    case surface_kind::grounded:
      break;
  }
  // Pixels without ice data keep their rounded height but get mask -1.
  return {static_cast<float>(std::round(p.height_m)), p.no_data ? mask_no_data : mask_grounded};
}

void write_bedmap(const std::string& path, const ice_sheet& sheet) {
  nc_out file(path, NC_NETCDF4 | NC_CLOBBER);
  std::vector<float> km(bedmap_size);
  for (int k = 1; k <= bedmap_size; ++k) km[static_cast<std::size_t>(k - 1)] = bedmap_km(k);
  const int xdim = file.coordinate("x", "km", "x coordinate of projection", km);
  const int ydim = file.coordinate("y", "km", "y coordinate of projection", km);
  const int sh = file.var("sh", {ydim, xdim}, "m", "surface height");
  const int mask = file.var("icemask", {ydim, xdim}, "1",
                            "ice mask: 0 grounded ice, 1 ice shelf, -9999 ocean, -1 no ice data");
  const std::vector<std::size_t> chunk{rows_per_chunk, bedmap_size};
  file.compress(sh, 1, chunk);
  file.compress(mask, 1, chunk);
  file.global_text("title", "Synthetic Bedmap2 surface height and ice mask");
  file.global_text("projection", "EPSG:3031 polar stereographic, WGS84, true scale at 71 S");
  file.end_define();

  const unsigned threads = std::max(1u, std::min(max_threads, std::thread::hardware_concurrency()));
  field_2d heights(bedmap_size, rows_per_chunk);
  field_2d masks(bedmap_size, rows_per_chunk);
  for (int first = 1; first <= bedmap_size; first += rows_per_chunk) {
    // 6667 rows make 208 full blocks plus one more: the last starts at row 6657 and holds 11 rows.
    const int rows = std::min(rows_per_chunk, bedmap_size - first + 1);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        // With 4 threads, thread 0 takes block rows 1, 5, 9, ... and thread 1 takes 2, 6, .... No
        // two threads write the same buffer row.
        for (int k = 1 + static_cast<int>(t); k <= rows; k += static_cast<int>(threads)) {
          for (int c = 1; c <= bedmap_size; ++c) {
            const bedmap_value v = bedmap_pixel(sheet, c, first + k - 1);
            heights(c, k) = v.height;
            masks(c, k) = v.mask;
          }
        }
      });
    }
    for (std::thread& w : workers) w.join();
    // The netCDF start is 0-based, so block row 1 goes to file row first - 1. Only `rows` rows are
    // written, so stale rows past the end of the last block stay out of the file.
    const std::vector<std::size_t> start{static_cast<std::size_t>(first - 1), 0};
    const std::vector<std::size_t> count{static_cast<std::size_t>(rows), bedmap_size};
    file.put(sh, start, count, heights.data());
    file.put(mask, start, count, masks.data());
  }
  file.close();
}

}  // namespace make_inputs
