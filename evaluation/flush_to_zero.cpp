/*
 * Switches the calling thread's SSE control register so that tiny results and denormal operands
 * become zero.
 */
#include "flush_to_zero.hpp"

#include <pmmintrin.h>
#include <xmmintrin.h>

namespace obsmatch {

void set_flush_to_zero_modes() {
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
}

}  // namespace obsmatch
