// The station reader: the run log, the Bedmap2 grids and the station table
// read from "data.csv" in the current directory. read_obs (phases.hpp) runs
// the steps below in this order.
#pragma once

#include "tables.hpp"

namespace obsmatch {

// Creates the run log "nbsta.dat" (replacing any earlier one) and keeps it
// open in t.files.run_log. A log that cannot be created ends the run with
// the platform's error.
void open_run_log(obsmatch_tables& t);

// Reads "x", "y", "sh" and "icemask" of "bedmap2.nc" into t.bm through the
// field reader (time index 1, level 1, the extent t.extents.bedmap_n).
void load_bedmap2(obsmatch_tables& t);

// Reads "data.csv" (header line skipped) into the station table: keeps the
// records whose period lies within 1987..2015, fixes negative months, gives
// each a missing elevation and its ice class from the Bedmap2 search, writes
// one progress record per kept station, sets nb_aws and writes the counts
// to standard output and to the run log (which must be open).
// A station off the Bedmap2 grid gets no Bedmap2 value: a missing elevation
// stays missing, so the record is dropped, and its ice class is 0.
// Ends the run, naming the file and line, when "data.csv" is empty or holds
// a malformed value, or when a record to keep finds the station table full.
void read_station_table(obsmatch_tables& t);

// Last day of the end month of a period: the month's length for months
// 1..12, 31 for any other month number.
int period_end_day(int yr, int mm);

}  // namespace obsmatch
