/*
 * Checks longitude_in_range on fixed cases: values beyond ±180 move by one 360-degree step, ±180
 * stay as they are, and 900 comes back only once, to 540.
 */
#include <gtest/gtest.h>

#include <utility>

#include "angles.hpp"

namespace obsmatch {
namespace {

TEST(LongitudeRange, OneCorrectionEachWay) {
  const std::pair<float, float> cases[] = {{190.0f, -170.0f}, {-190.0f, 170.0f}, {540.0f, 180.0f}, {-540.0f, -180.0f},
                                           {180.0f, 180.0f},  {-180.0f, -180.0f}, {0.0f, 0.0f},    {900.0f, 540.0f},
                                           {180.5f, -179.5f}};
  for (const auto& [lon, expected] : cases) EXPECT_EQ(longitude_in_range(lon), expected) << lon;
}

}  // namespace
}  // namespace obsmatch
