// For the tests of the grid steps (mask, statistics and model grids): the
// text of a failed search's record, the run's processor modes and a mask file.
#pragma once

#include <xmmintrin.h>

#include <string>
#include <vector>

#include "netcdf_fixture.hpp"
#include "small_tables.hpp"
#include "tables.hpp"

namespace obsmatch::testing {

// The record of a station whose search accepted nothing: its 80-character
// name (one blank, 79 characters, then the last one on the next line after
// its own blank), 5000.0 and the indices 0 and 0.
inline std::string no_pixel_record(const std::string& name) {
  const std::string padded = name + std::string(80 - name.size(), ' ');
  return " " + padded.substr(0, 79) + "\n " + padded.substr(79) + "   5000.000               0           0\n";
}

// Flush-to-zero and denormals-are-zero for the life of the object, the
// processor modes of a run.
class run_float_modes {
public:
  run_float_modes() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | _MM_FLUSH_ZERO_ON | 0x0040u); }
  ~run_float_modes() { _mm_setcsr(saved_); }
  run_float_modes(const run_float_modes&) = delete;
  run_float_modes& operator=(const run_float_modes&) = delete;

private:
  unsigned saved_;
};

// "Tavrek_mask.nc" in `dir` with LON, LAT and GLM of an ni x nj grid, the
// values in field order (first index fastest).
inline void write_mask_file(const scratch_dir& dir, int ni, int nj, const std::vector<float>& lon,
                            const std::vector<float>& lat, const std::vector<float>& glm) {
  write_fixture_vars(dir.file("Tavrek_mask.nc"), {{"y", nj}, {"x", ni}},
                     {{"LON", {"y", "x"}, lon}, {"LAT", {"y", "x"}, lat}, {"GLM", {"y", "x"}, glm}});
}

}  // namespace obsmatch::testing
