// The memory a full-size run of obsmatch needs, as one measured figure: the
// README states it (a test holds the two together), and the full-size
// suites go ahead only where this much, and a margin, is available.
#pragma once

#include <cstdio>
#include <string>

namespace e2e {

// Peak resident set of a whole run on the generator's default inputs, the
// daily cube and the working tables: the largest "Maximum resident set size"
// of /usr/bin/time -v over four runs, in KiB, times 1024 (about 8.6 GB; the
// runs differed by 132 KiB). Measure it again when a table is added or
// removed.
inline constexpr long long run_peak_bytes = 8'389'724LL * 1024;

// Available memory below which a full-size suite does not start: the peak
// and a twentieth more, for the runs' differences in station count and for
// what other processes take while a run goes on.
inline constexpr long long fullsize_memory_bytes = run_peak_bytes + run_peak_bytes / 20;

// The daily cube's values (498 x 386 x 366 x 29 floats). The run maps them,
// untouched, just before its first operator pause, so a run reaches its
// pauses only where a mapping of this size can be had.
inline constexpr long long cube_bytes = 8'161'231'968LL;

// A number of bytes as the README and the tests' messages write it: "8.6 GB".
inline std::string gb_text(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  return text;
}

}  // namespace e2e
