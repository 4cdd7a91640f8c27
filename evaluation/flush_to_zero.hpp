// The processor's floating-point modes for the run.
#pragma once

namespace obsmatch {

// Sets flush-to-zero and denormals-are-zero on the vector floating-point
// unit of the calling thread: a single-precision result below the smallest
// normal magnitude becomes 0, and such an operand counts as 0. The program
// sets them at start-up and on every worker thread it starts.
void set_flush_to_zero_modes();

}  // namespace obsmatch
