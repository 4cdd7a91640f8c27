// Transfers of a box of a float variable to and from a caller's array
// whose elements need not lie one after another: a field larger than the
// box, a box cut short in x, a table with room for more rows.
//
// netCDF's mapped transfers (nc_get_varm / nc_put_varm) move such a box one
// row at a time, and on a chunked, compressed netCDF-4 file every row then
// decompresses (or recompresses) each chunk it touches again. These
// routines make one contiguous transfer instead, through a scratch buffer
// of the box's size when the array's layout is not the box's own, and move
// the values between buffer and array row by row in memory. The values are
// copied unchanged, so the result is bit-identical to the mapped transfer,
// and elements of the array outside the box are neither read nor written.
#pragma once

#include <array>
#include <cstddef>

#include "kz_settings.hpp"

namespace fieldio {

// A box of a variable of rank 0 to 4 and its place in the array, in netCDF
// order (slowest first), as for nc_get_varm: 0-based start, count, and the
// array stride of one step along each dimension, in elements.
struct nc_box {
  int rank = 0;
  std::array<std::size_t, max_rank> start{};
  std::array<std::size_t, max_rank> count{};
  std::array<std::ptrdiff_t, max_rank> map{};
};

// The netCDF status of the transfer (NC_NOERR on success); the status of a
// refused box is the one the contiguous transfer gives.
int get_box_floats(int ncid, int varid, const nc_box& box, float* array);
int put_box_floats(int ncid, int varid, const nc_box& box, const float* array);

}  // namespace fieldio
