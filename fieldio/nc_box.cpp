#include "nc_box.hpp"

#include <netcdf.h>

#include <vector>

namespace fieldio {

namespace {

std::size_t values_in(const nc_box& box) {
  std::size_t n = 1;
  for (int c = 0; c < box.rank; ++c) n *= box.count[static_cast<std::size_t>(c)];
  return n;
}

// True when the box's values lie in the array exactly as netCDF stores
// them: the fastest dimension with stride 1, each slower one right after
// the faster ones. A dimension of count 1 takes no step, so its stride
// does not matter.
bool in_storage_order(const nc_box& box) {
  std::ptrdiff_t next = 1;
  for (int c = box.rank - 1; c >= 0; --c) {
    const auto u = static_cast<std::size_t>(c);
    if (box.count[u] > 1 && box.map[u] != next) return false;
    next *= static_cast<std::ptrdiff_t>(box.count[u]);
  }
  return true;
}

// Calls move(buffer offset, array offset, stride, n) for each row of the
// box (a run along its fastest dimension) in storage order.
template <class Move>
void for_each_row(const nc_box& box, Move move) {
  const auto last = static_cast<std::size_t>(box.rank - 1);
  const std::size_t row = box.count[last];
  const std::size_t rows = values_in(box) / row;
  std::array<std::size_t, max_rank> at{};  // row index along the slower dimensions
  for (std::size_t r = 0; r < rows; ++r) {
    std::ptrdiff_t offset = 0;
    for (std::size_t c = 0; c < last; ++c) offset += static_cast<std::ptrdiff_t>(at[c]) * box.map[c];
    move(r * row, offset, box.map[last], row);
    for (std::size_t c = last; c-- > 0;) {
      if (++at[c] < box.count[c]) break;
      at[c] = 0;
    }
  }
}

}  // namespace

int get_box_floats(int ncid, int varid, const nc_box& box, float* array) {
  const std::size_t n = values_in(box);
  // An empty box goes to netCDF too, which checks its start.
  if (n == 0 || in_storage_order(box)) return nc_get_vara_float(ncid, varid, box.start.data(), box.count.data(), array);
  std::vector<float> buffer(n);
  const int status = nc_get_vara_float(ncid, varid, box.start.data(), box.count.data(), buffer.data());
  if (status != NC_NOERR) return status;
  for_each_row(box, [&](std::size_t from, std::ptrdiff_t to, std::ptrdiff_t stride, std::size_t count) {
    for (std::size_t e = 0; e < count; ++e) array[to + static_cast<std::ptrdiff_t>(e) * stride] = buffer[from + e];
  });
  return NC_NOERR;
}

int put_box_floats(int ncid, int varid, const nc_box& box, const float* array) {
  const std::size_t n = values_in(box);
  if (n == 0 || in_storage_order(box)) return nc_put_vara_float(ncid, varid, box.start.data(), box.count.data(), array);
  std::vector<float> buffer(n);
  for_each_row(box, [&](std::size_t to, std::ptrdiff_t from, std::ptrdiff_t stride, std::size_t count) {
    for (std::size_t e = 0; e < count; ++e) buffer[to + e] = array[from + static_cast<std::ptrdiff_t>(e) * stride];
  });
  return nc_put_vara_float(ncid, varid, box.start.data(), box.count.data(), buffer.data());
}

}  // namespace fieldio
