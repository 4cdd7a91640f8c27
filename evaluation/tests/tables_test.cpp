#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tables.hpp"

namespace obsmatch {
namespace {

// The list of the per-station fields is complete: every byte of the
// station table belongs to a listed field, or to one of its two counts,
// but for padding, which is smaller than any per-station field. A field
// added to the table but not to the list leaves a gap of its size; one
// listed twice overlaps itself.
TEST(StationTable, EveryPerStationFieldIsListedOnce) {
  const station_table st(2);
  const char* const base = reinterpret_cast<const char*>(&st);
  struct bytes {
    std::ptrdiff_t begin, end;
    bool operator<(const bytes& o) const { return begin < o.begin; }
  };
  std::vector<bytes> used;
  const auto add = [&](const auto& member) {
    const std::ptrdiff_t b = reinterpret_cast<const char*>(&member) - base;
    used.push_back({b, b + static_cast<std::ptrdiff_t>(sizeof(member))});
  };
  for_each_station_field([&](auto field, on_compaction) { add(st.*field); });
  add(st.nb_aws);
  add(st.nb_outside);
  std::sort(used.begin(), used.end());

  const std::ptrdiff_t smallest_field =
      static_cast<std::ptrdiff_t>(std::min(sizeof(station_array<char>), sizeof(neighbour_array<char>)));
  std::ptrdiff_t covered = 0;
  for (const bytes& b : used) {
    EXPECT_GE(b.begin, covered) << "a field listed twice at byte " << b.begin;
    EXPECT_LT(b.begin - covered, smallest_field) << "bytes " << covered << " to " << b.begin << " are no listed field";
    covered = std::max(covered, b.end);
  }
  EXPECT_LT(static_cast<std::ptrdiff_t>(sizeof(station_table)) - covered, smallest_field)
      << "the end of the table is no listed field";
}

}  // namespace
}  // namespace obsmatch
