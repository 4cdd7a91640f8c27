// Every netCDF dataset that the library opens or creates is tracked here
// until the library closes it, so that datasets still open when the run
// ends (by a stop or normally) are closed and nothing written is lost.
#pragma once

namespace fieldio {

void track_dataset(int ncid);
void untrack_dataset(int ncid);
// Closes every tracked dataset (run at the end of the process).
void close_tracked_datasets();

}  // namespace fieldio
