// Every netCDF dataset that the library opens or creates is tracked here
// until the library closes it, so that datasets still open when the run
// ends (by a stop or normally) are closed and nothing written is lost.
#pragma once

#include "padded_text.hpp"

namespace fieldio {

// The library's open of a file by name: the first-call reset, then nc_open
// of the name without its trailing blanks in `mode`; the dataset is tracked.
// A failed open writes "Error opening file: " with the name as passed and
// ends the run with the netCDF report for `routine`. A file that begins
// with "CDF" is checked first (classic_header.hpp): one whose header cannot
// be used or that is shorter than its header declares ends the run the
// same way, with that reason in place of the netCDF message, before netCDF
// reads it (status 1; a file opened for writing is left as it was).
int open_named_dataset(const padded_text& FILEnam, int mode, const char* routine);

void track_dataset(int ncid);
void untrack_dataset(int ncid);
// Closes every tracked dataset (run at the end of the process). A failed
// close is reported as for KZclose, with the stop text "Stopped", after the
// others are closed; returns 1 then, otherwise 0.
int close_tracked_datasets();

}  // namespace fieldio
