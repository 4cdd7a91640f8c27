// A limit on the address space of a child process, for tests of what runs
// out of memory.
#pragma once

#include <cstddef>

// AddressSanitizer reserves terabytes of address space for its shadow
// memory: under a limit, a sanitized program cannot even start, so tests
// that set one do not run in that build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_space_limits_work = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_space_limits_work = false;
#else
inline constexpr bool address_space_limits_work = true;
#endif
#else
inline constexpr bool address_space_limits_work = true;
#endif

// Bytes of address space the calling process has mapped (VmSize).
std::size_t mapped_bytes();

// Limits the calling process (and what it executes) to `bytes` of address
// space; a process that cannot set the limit ends with status 98.
void limit_address_space(std::size_t bytes);
