/*
 * Tests the steps that start a run: bringing longitudes into range, turning station dates into
 * days of the year and angles into radians, the operator pauses, and the flush-to-zero float
 * modes. Steps that can end the process, or that change its float modes, run in a child process.
 * This way the test process keeps its own state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "child_process.hpp"
#include "phases.hpp"
#include "reader_fixture.hpp"
#include "run_sequence.hpp"

namespace obsmatch {
namespace {

using testing_support::small_extents;

TEST(LongitudeRange, OneCorrectionEachWay) {
  // At most one 360 is added or subtracted: 540 becomes 180, 900 only drops to 540, and 180.5
  // wraps to -179.5, while ±180 are kept as they are.
  const std::pair<float, float> cases[] = {{190.0f, -170.0f}, {-190.0f, 170.0f}, {540.0f, 180.0f}, {-540.0f, -180.0f},
                                           {180.0f, 180.0f},  {-180.0f, -180.0f}, {0.0f, 0.0f},    {900.0f, 540.0f},
                                           {180.5f, -179.5f}};
  for (const auto& [lon, expected] : cases) EXPECT_EQ(longitude_in_range(lon), expected) << lon;
}

TEST(PrepareDatesAndAngles, DaysOfTheYearAndRadians) {
  obsmatch_tables t(small_extents(4));
  station_table& st = t.st;
  st.nb_aws = 2;
  // A nonzero `nb_outside` checks that the step resets it to 0.
  st.nb_outside = 5;
  // Station 1: March 1988 to April 1990 (end day 30); station 2: an end
  // month of 13 keeps the day 31 and reaches the walk's limit.
  const int dates[2][6] = {{1988, 3, 1, 1990, 4, 30}, {1987, 1, 1, 2000, 13, 31}};
  const float lons[4] = {190.0f, -540.0f, 540.0f, 0.0f};  // slot 3: a dropped record's value
  const float lats[4] = {-75.0f, -90.0f, 45.0f, 0.0f};
  for (int i = 1; i <= 4; ++i) {
    if (i <= 2) {
      st.a_yr1(i) = dates[i - 1][0], st.a_mm1(i) = dates[i - 1][1], st.a_dd1(i) = dates[i - 1][2];
      st.a_yr2(i) = dates[i - 1][3], st.a_mm2(i) = dates[i - 1][4], st.a_dd2(i) = dates[i - 1][5];
    }
    st.a_lon(i) = lons[i - 1];
    st.a_lat(i) = lats[i - 1];
  }
  prepare_dates_and_angles(t.st);

  // Day-of-year trace: 1 March 1988, a leap year, is 31 + 29 + 1 = 61; 30 April 1990 is 31 + 28 +
  // 31 + 30 = 120.
  EXPECT_EQ(st.nb_outside, 0);
  EXPECT_EQ(st.a_dj1(1), 61);
  EXPECT_EQ(st.a_dj2(1), 120);
  EXPECT_EQ(st.a_dj1(2), 1);
  EXPECT_EQ(st.a_dj2(2), 366);
  EXPECT_EQ(st.a_dj1(3), 0);  // slots past nb_aws get no dates
  const float expected_lon_deg[4] = {-170.0f, -180.0f, 540.0f, 0.0f};  // slot 3 is not brought into range
  for (int k = 1; k <= 4; ++k) {
    // An exact comparison means the radians must come from the same `deg * 3.141592f / 180.0f`
    // expression, bit for bit. All four slots are converted, though only slots up to `nb_aws` get
    // a longitude correction.
    EXPECT_EQ(st.a_lon(k), expected_lon_deg[k - 1] * 3.141592f / 180.0f) << k;
    EXPECT_EQ(st.a_lat(k), lats[k - 1] * 3.141592f / 180.0f) << k;
  }
}

// The same pause cases as the operator pause tests, here with the "obsmatch: " prefix written out
// in full in the expected message.
TEST(OperatorPause, WaitsForALineOnStandardInput) {
  struct pause_case {
    const char* input;
    int status;
    const char* err;
  };
  const pause_case cases[] = {
      {"\n", 0, ""},
      {"go on\n", 0, ""},
      {"", 1, "obsmatch: standard input: ended before the operator pressed Enter\n"},
      {"no line end", 1, "obsmatch: standard input: ended before the operator pressed Enter\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const child_result r = run_in_child(
        [] {
          operator_pause(freeform_record() << "monthly");
          std::printf("after the pause\n");
        },
        c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, std::string(" monthly\n waiting: press Enter to go on\n") + (c.status == 0 ? "after the pause\n" : ""));
  }
}

// Both pauses need a line each: "\n\n" reaches the monthly loop, while a single "\n" stops at the
// second pause with status 1 after both records.
TEST(OperatorPause, TheTwoPausesOfTheRun) {
  const auto both = [] {
    obsmatch_tables t(small_extents(1));
    t.mf.fnamnc = "HIR011_SMB.nc";
    first_operator_pause(t);
    second_operator_pause(t);
    std::printf("monthly loop\n");
  };
  const std::string records =
      " monthly\n waiting: press Enter to go on\n"
      " HIR011_SMB.nc          97        1979        1987\n waiting: press Enter to go on\n";
  const child_result confirmed = run_in_child(both, "\n\n");
  EXPECT_EQ(confirmed.status, 0);
  EXPECT_EQ(confirmed.out, records + "monthly loop\n");
  const child_result once = run_in_child(both, "\n");
  EXPECT_EQ(once.status, 1);
  EXPECT_EQ(once.out, records);
}

TEST(StartUp, FlushToZeroAndDenormalsAreZero) {
  // Results are checked by their bits: any further float operation would
  // itself be subject to the modes.
  const child_result r = run_in_child([] {
    // The smallest normal float; half of it is a denormal.
    volatile float smallest_normal = 1.17549435E-38f;
    volatile float half = 0.5f;
    volatile float two_to_30 = 1073741824.0f;
    // Bit pattern 1 is the smallest positive denormal.
    const std::uint32_t denormal_bits = 1;  // the smallest denormal
    float denormal_value;
    std::memcpy(&denormal_value, &denormal_bits, sizeof denormal_bits);
    // `volatile` keeps these values from being folded at compile time, so the products are
    // computed after the modes are set.
    volatile float denormal = denormal_value;
    set_flush_to_zero_modes();
    const float flushed = smallest_normal * half;  // a denormal result becomes 0
    // Without denormals-are-zero, this product would be a normal number near 2^-119.
    const float as_zero = denormal * two_to_30;    // a denormal operand counts as 0
    std::uint32_t bits[2];
    std::memcpy(&bits[0], &flushed, sizeof flushed);
    std::memcpy(&bits[1], &as_zero, sizeof as_zero);
    // Bits are printed in hex, so the parent compares exact patterns; both products must be +0.
    std::printf("%08x %08x\n", bits[0], bits[1]);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "00000000 00000000\n");
}

}  // namespace
}  // namespace obsmatch
