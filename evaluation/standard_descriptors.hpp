// Descriptors 0, 1 and 2 at start-up.
#pragma once

namespace obsmatch {

// Opens each of descriptors 0, 1 and 2 that is closed on the null device
// (read-only for 0, write-only for 1 and 2). A program started with one of
// them closed would otherwise get it back from its next open, so that an
// output file became its standard output (and took the progress records
// and the report) or its standard input. When the null device cannot be
// opened, the run ends with a message on standard error (if that is open)
// and the system's error number as exit status.
void open_closed_standard_descriptors();

}  // namespace obsmatch
