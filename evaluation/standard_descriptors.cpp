#include "standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "run_stop.hpp"

namespace obsmatch {

namespace {
constexpr const char* null_device = "/dev/null";
}  // namespace

void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open(null_device, fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) stop_platform_error(null_device, errno);
    // The lowest free descriptor is this one, as those below it are open.
    if (opened == fd) continue;
    const bool moved = dup2(opened, fd) == fd;
    const int error_number = errno;
    close(opened);
    if (!moved) stop_platform_error(null_device, error_number);
  }
}

}  // namespace obsmatch
