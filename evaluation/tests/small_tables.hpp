// Extents of small working tables for the tests: eight station slots and
// every grid 1 x 1, unless a test names what it needs, as in
//   obsmatch_tables t(small_extents{.mask_ni = 3, .mask_nj = 2});
// The tables are built by their own constructor from these extents.
#pragma once

#include "tables.hpp"

namespace obsmatch {

struct small_extents {
  int stations = 8;
  int model_ni = 1;
  int model_nj = 1;
  int mask_ni = 1;
  int mask_nj = 1;
  int bedmap_n = 1;

  operator table_extents() const {
    table_extents e;
    e.stations = stations;
    e.model_ni = model_ni;
    e.model_nj = model_nj;
    e.mask_ni = mask_ni;
    e.mask_nj = mask_nj;
    e.bedmap_n = bedmap_n;
    return e;
  }
};

}  // namespace obsmatch
