/*
 * Reads the process's VmSize from /proc/self/status, given there in kilobytes, and sets RLIMIT_AS
 * with equal soft and hard limits.
 */
#include "memory_limit.hpp"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

std::size_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    if (key == "VmSize:") {
      std::size_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
  }
  std::abort();
}

void limit_address_space(std::size_t bytes) {
  const rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(98);
}
