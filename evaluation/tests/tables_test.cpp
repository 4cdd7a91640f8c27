#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "reader_fixture.hpp"
#include "tables.hpp"

namespace obsmatch {
namespace {

bool all_zero(std::span<const float> v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; });
}

TEST(WorkingTables, InitialValues) {
  const obsmatch_tables t(testing_support::small_extents(3));

  // The four texts with a value at the start, blank-padded to their lengths.
  const auto padded = [](const char* text, std::size_t length) {
    std::string s(text);
    return s + std::string(length - s.size(), ' ');
  };
  EXPECT_EQ(t.sg.fnamstat.view(), padded("Tavrek_mask.nc", 200));
  EXPECT_EQ(t.mf.fnammsk.view(), padded("HIRcst_AN11km_498x386.cdf", 200));
  EXPECT_EQ(t.mf.bool_simu.view(), "monthly");
  EXPECT_EQ(t.mf.dom.view(), "h");
  // Every other text is made of zero bytes.
  EXPECT_EQ(t.mf.fnamnc.view(), std::string(200, '\0'));
  EXPECT_EQ(t.rd.method.view(), std::string(80, '\0'));
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(t.st.a_name(s).view(), std::string(80, '\0'));

  // Numbers are zero, the coordinate vectors of the statistics grid included.
  EXPECT_EQ(t.st.nb_aws, 0);
  EXPECT_EQ(t.st.nb_outside, 0);
  for (int s = 1; s <= 3; ++s) {
    EXPECT_EQ(t.st.a_sh(s), 0.0f);
    EXPECT_EQ(t.st.shelf_flag(s), 0);
    EXPECT_EQ(t.rd.num(s), 0);
    EXPECT_EQ(t.st.i_pix(4, s), 0);
  }
  EXPECT_TRUE(all_zero(t.sg.s_x1));
  EXPECT_TRUE(all_zero(t.sg.s_y1));
  EXPECT_TRUE(all_zero(t.bm.b_mask.span()));
}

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
