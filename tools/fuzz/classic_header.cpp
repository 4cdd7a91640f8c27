// libFuzzer target: the classic-header check on arbitrary bytes, taken as
// the whole of a file held in memory. It is the check that runs before
// every open of a file that begins with "CDF", without the file and without
// netCDF. Besides what the sanitizers catch, what the check promises is
// held here: it reads nothing beyond the bytes it is given, a file it
// accepts declares at least its own header, and a refusal says why.
//
// Run: fuzz_classic_header -runs=1000000 tools/fuzz/corpus/classic_header
// (see scripts/fuzz).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "classic_header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fieldio::classic_header h = fieldio::parse_classic_header(std::span<const unsigned char>(data, size));
  const bool begins_with_cdf = size >= 3 && std::memcmp(data, "CDF", 3) == 0;
  if (h.classic != begins_with_cdf || h.file_length != size) __builtin_trap();
  if (!h.classic) return 0;
  if (h.ok) {
    if (!(h.layout.header_end <= size && h.layout.declared_length() >= h.layout.header_end)) __builtin_trap();
    if (h.complete() != (size >= h.layout.declared_length())) __builtin_trap();
  } else if (h.problem.empty()) {
    __builtin_trap();
  }
  return 0;
}
