#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "child_process.hpp"
#include "flush_to_zero.hpp"

namespace obsmatch {
namespace {

TEST(StartUp, FlushToZeroAndDenormalsAreZero) {
  // Results are checked by their bits: any further float operation would
  // itself be subject to the modes.
  const child_result r = run_in_child([] {
    volatile float smallest_normal = 1.17549435E-38f;
    volatile float half = 0.5f;
    volatile float two_to_30 = 1073741824.0f;
    const std::uint32_t denormal_bits = 1;  // the smallest denormal
    float denormal_value;
    std::memcpy(&denormal_value, &denormal_bits, sizeof denormal_bits);
    volatile float denormal = denormal_value;
    set_flush_to_zero_modes();
    const float flushed = smallest_normal * half;  // a denormal result becomes 0
    const float as_zero = denormal * two_to_30;    // a denormal operand counts as 0
    std::uint32_t bits[2];
    std::memcpy(&bits[0], &flushed, sizeof flushed);
    std::memcpy(&bits[1], &as_zero, sizeof as_zero);
    std::printf("%08x %08x\n", bits[0], bits[1]);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "00000000 00000000\n");
}

}  // namespace
}  // namespace obsmatch
