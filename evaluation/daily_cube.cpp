#include "daily_cube.hpp"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "run_stop.hpp"

namespace obsmatch {

namespace {

// Size and alignment of a transparent huge page on x86-64.
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

std::size_t round_up(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

// a * b, or 0 when the product does not fit.
std::size_t checked_product(std::size_t a, std::size_t b) {
  if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) return 0;
  return a * b;
}

[[noreturn]] void allocation_failed(int ni, int nj, std::size_t bytes, int error_number) {
  std::string what = "cannot allocate the daily cube m_smb_y (" + std::to_string(ni) + " x " + std::to_string(nj) +
                     " x " + std::to_string(day_planes) + " x " + std::to_string(cube_years) + " values, ";
  what += bytes != 0 ? std::to_string(bytes) + " bytes)" : "more bytes than the address space holds)";
  stop_platform_error(what, error_number);
}

// Maps `bytes` (a multiple of the huge-page size) at a huge-page boundary,
// or returns nullptr with errno set.
void* map_aligned(std::size_t bytes) {
  const std::size_t padded = bytes + huge_page_bytes;
  if (padded < bytes) {
    errno = ENOMEM;
    return nullptr;
  }
  // Without MAP_NORESERVE, so that a cube the machine cannot hold fails
  // here, with a message, rather than at its first touch.
  void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = round_up(start, huge_page_bytes);
  // Give back the unaligned head and the tail beyond the rounded size.
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + padded;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

std::size_t daily_cube::bytes_for(int ni, int nj) {
  if (ni <= 0 || nj <= 0) return 0;
  std::size_t n = checked_product(static_cast<std::size_t>(ni), static_cast<std::size_t>(nj));
  n = checked_product(n, static_cast<std::size_t>(day_planes));
  n = checked_product(n, static_cast<std::size_t>(cube_years));
  return checked_product(n, sizeof(float));
}

daily_cube::daily_cube(int ni, int nj, page_advice advice)
    : ni_(ni), nj_(nj), plane_size_(0), count_(0) {
  const std::size_t bytes = bytes_for(ni, nj);
  if (bytes == 0) allocation_failed(ni, nj, 0, ni <= 0 || nj <= 0 ? EINVAL : ENOMEM);
  const std::size_t mapped = round_up(bytes, huge_page_bytes);
  if (mapped < bytes) allocation_failed(ni, nj, bytes, ENOMEM);
  void* p = map_aligned(mapped);
  if (p == nullptr) allocation_failed(ni, nj, bytes, errno);
  // Advice only: a kernel without transparent huge pages keeps plain pages.
  if (advice == page_advice::huge_pages) madvise(p, mapped, MADV_HUGEPAGE);
  values_ = static_cast<float*>(p);
  mapped_bytes_ = mapped;
  plane_size_ = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
  count_ = bytes / sizeof(float);
}

daily_cube::~daily_cube() {
  if (values_ != nullptr) munmap(values_, mapped_bytes_);
}

}  // namespace obsmatch
