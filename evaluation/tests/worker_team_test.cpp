#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <regex>
#include <stdexcept>
#include <vector>

#include "child_process.hpp"
#include "memory_limit.hpp"
#include "worker_team.hpp"

namespace obsmatch {
namespace {

TEST(WorkerTeam, SharesCoverTheItemsInOrder) {
  struct share_case {
    std::size_t n;
    unsigned workers;
    std::size_t grain;
  };
  const share_case cases[] = {{0, 3, 1}, {5, 8, 1}, {100, 3, 1}, {407 * 31, 8, 16}, {10, 4, 16}, {33, 2, 16}};
  for (const auto& c : cases) {
    std::size_t next = 0;
    for (unsigned w = 0; w < c.workers; ++w) {
      const share s = share_of(c.n, w, c.workers, c.grain);
      EXPECT_EQ(s.begin, next) << c.n << " items, worker " << w;
      EXPECT_LE(s.begin, s.end);
      if (s.end != c.n) {
        EXPECT_EQ(s.end % c.grain, 0u) << c.n << " items, worker " << w;
      }
      next = s.end;
    }
    EXPECT_EQ(next, c.n) << c.n << " items";
  }
}

// Each job reaches every worker once, jobs follow one another, and the
// calling thread may work between start and wait.
TEST(WorkerTeam, EveryWorkerRunsEveryJobOnce) {
  for (unsigned threads : {1u, 2u, 5u}) {
    worker_team team(threads);
    ASSERT_EQ(team.size(), threads);
    std::vector<int> runs(threads, 0);
    for (int job = 1; job <= 50; ++job) {
      team.start([&](unsigned worker, unsigned workers) {
        EXPECT_EQ(workers, threads);
        ++runs[worker];
      });
      team.wait();
      for (unsigned w = 0; w < threads; ++w) ASSERT_EQ(runs[w], job) << threads << " threads, worker " << w;
    }
  }
}

// The workers compute under flush-to-zero and denormals-are-zero whatever
// the modes of the thread that made the team.
TEST(WorkerTeam, WorkersFlushDenormalsToZero) {
  const float smallest_normal = std::numeric_limits<float>::min();
  const std::uint32_t denormal_bits = 1;
  float denormal_value;
  std::memcpy(&denormal_value, &denormal_bits, sizeof denormal_bits);
  worker_team team(3);
  std::vector<std::uint32_t> results(2 * team.size(), 1);
  team.run([&](unsigned worker, unsigned) {
    volatile float half = 0.5f;
    volatile float denormal = denormal_value;
    const float flushed = smallest_normal * half;
    const float as_zero = denormal * 1073741824.0f;
    results[2 * worker] = std::bit_cast<std::uint32_t>(flushed);
    results[2 * worker + 1] = std::bit_cast<std::uint32_t>(as_zero);
  });
  for (std::size_t k = 0; k < results.size(); ++k) EXPECT_EQ(results[k], 0u) << k;
}

// What a job throws on a worker (a failed allocation, say) comes out of
// wait() on the calling thread, the first exception only; the team goes on
// with the next job.
TEST(WorkerTeam, ExceptionOfAJobIsThrownByWait) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    worker_team team(threads);
    EXPECT_THROW(team.run([](unsigned worker, unsigned) {
      if (worker == 0) throw std::bad_alloc();
    }), std::bad_alloc);
    EXPECT_THROW(team.run([](unsigned, unsigned) { throw std::runtime_error("every worker"); }), std::runtime_error);
    std::atomic<unsigned> ran{0};
    team.run([&](unsigned, unsigned) { ++ran; });
    EXPECT_EQ(ran, threads);
  }
}

// A thread that cannot be started (no address space left for its stack)
// ends the run with one message and the system's error number, after the
// threads already started have been stopped. (The stacks of threads that
// ended before the fork may serve a few threads first.)
TEST(WorkerTeam, ThreadThatCannotStartEndsTheRunWithAMessage) {
  if (!address_space_limits_work) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  const child_result r = run_in_child([] {
    limit_address_space(mapped_bytes() + (std::size_t{1} << 20));
    worker_team team(64);
    std::printf("started\n");
  });
  EXPECT_EQ(r.status, EAGAIN);
  EXPECT_TRUE(std::regex_match(r.err, std::regex(failure_head() + "cannot start worker thread [0-9]+ of 64: "
                                                                  "Resource temporarily unavailable\n")))
      << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace obsmatch
