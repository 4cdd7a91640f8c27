// The shapes in which the program reads its netCDF inputs. Each input step
// checks its variables before it reads them: the field reader would clip a
// larger or smaller grid with a warning, or read a field without a time
// dimension for every month, and the run would go on with wrong values.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "padded_text.hpp"

namespace obsmatch {

// Dimension lengths in netCDF order (slowest first), as ncdump shows them.
struct input_shape {
  // A first dimension of any length: the records of the monthly file. A
  // file short of records is left to the read of the first missing one.
  bool records_first = false;
  std::vector<std::size_t> lengths;
  // A field is read at record 1, so a first dimension of length 1 (one
  // record of a field stored with its time axis) reads the same values.
  bool one_record_allowed = false;
};

// A field read as ni x nj (first index along the file's last dimension),
// stored as such or as the one record of a time axis.
input_shape grid_shape(int ni, int nj);
// A vector of n values.
input_shape vector_shape(int n);
// One ni x nj field per record.
input_shape monthly_shape(int ni, int nj);

// Ends the run (status 1) with a message naming the file, the variable, its
// shape and `expected` unless the variable has exactly that shape. The file
// becomes the current file, as for the read that follows, so it is opened
// once. A variable that the file lacks is left to the read, which reports
// it.
void require_input_shape(const padded_text& file, std::string_view var, const input_shape& expected);

}  // namespace obsmatch
