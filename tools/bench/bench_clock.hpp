// Wall-clock time and peak memory as the benchmarks under tools/bench/
// report them.
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace bench {

using clock_type = std::chrono::steady_clock;

inline double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Peak resident set size of this process so far, in bytes.
inline double peak_rss_bytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) * 1024.0;  // ru_maxrss is in KiB
}

}  // namespace bench
