#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
  EXPECT_TRUE(all_zero(t.mg.m_day.span()));
}

}  // namespace
}  // namespace obsmatch
