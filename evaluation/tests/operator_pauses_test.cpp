/*
 * Runs `operator_pause` in a child process fed a given standard input and checks what the child
 * prints and how it exits. The pause prints its record and a waiting line, then returns once a
 * whole line arrives. If input ends first, the process ends with status 1. The second test chains
 * the run's two pauses and shows that only two Enter lines let control reach the code after them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "child_process.hpp"
#include "operator_pauses.hpp"
#include "reader_fixture.hpp"

namespace obsmatch {
namespace {

using testing_support::neighbourhood_n;

TEST(OperatorPause, WaitsForALineOnStandardInput) {
  struct pause_case {
    const char* input;
    int status;
    const char* err;  // after the head of the message; "" when none
  };
  // An input without a line end counts as ended input, the same as an empty one.
  const pause_case cases[] = {
      {"\n", 0, ""},
      {"go on\n", 0, ""},
      {"", 1, "standard input: ended before the operator pressed Enter\n"},
      {"no line end", 1, "standard input: ended before the operator pressed Enter\n"},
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
    // `failure_head()` is added only when a failure is expected, so a passing pause must write
    // nothing at all to standard error.
    EXPECT_EQ(r.err, *c.err == '\0' ? "" : failure_head() + c.err);
    // The record and the waiting line come out before the read, so they appear in failing cases
    // too; only a completed pause reaches the line after it.
    EXPECT_EQ(r.out, std::string(" monthly\n waiting: press Enter to go on\n") + (c.status == 0 ? "after the pause\n" : ""));
  }
}

TEST(OperatorPause, TheTwoPausesOfTheRun) {
  const auto both = [] {
    obsmatch_tables t(small_extents{.stations = 1, .bedmap_n = neighbourhood_n});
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
  // With one line, the second pause finds input ended: it still prints its record, then exits with
  // status 1 before the monthly loop.
  const child_result once = run_in_child(both, "\n");
  EXPECT_EQ(once.status, 1);
  EXPECT_EQ(once.out, records);
}

}  // namespace
}  // namespace obsmatch
