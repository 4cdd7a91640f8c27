// The netCDF field I/O library: the KZ routines and the cf_ front end.
//
// Routines read, define, create and write gridded single-precision fields in
// netCDF files. None returns a status: each succeeds, warns on standard
// output and goes on, or reports and ends the run (see run_stop.hpp). Texts
// are blank-padded (`padded_text`); every name or text a caller passes is
// cut with `varsize` before it reaches netCDF.
//
// Arrays are in Fortran layout: first index fastest, indices from 1. The
// first index of a field runs along the variable's last netCDF dimension.
//
// How the run ends, in the words used below; in every case every dataset
// the library opened or created and still holds is closed, and nothing
// returns to the caller:
// - "stops": a netCDF call failed. Message records on standard output,
//   those the routine gives, then "IN ROUTINE " + the routine's report name
//   and netCDF's message (80 characters); the stop text "Stopped" on
//   standard error; exit status 1.
// - "ends the run": a condition the library detects itself. Its message
//   records on standard output, no stop text unless one is given; exit
//   status 1.
// - "refuses": the caller broke the contract of the arguments (an extent
//   below 1, an array shorter than its stated extents, a text too long for
//   its working copy, a file name too long for the current-file record).
//   Before anything is read, written, opened or closed: one line on
//   standard error, the running program's name, the routine and the reason
//   ("prog: KZread: extent NI = 0 is below 1"); exit status 1.
// - A text file that cannot be opened, read or closed (the variable-list
//   file): one line on standard error naming the file and the system's
//   error, and that error number as exit status (2 for a missing file).
// A warning writes its records on standard output and the routine goes on.
//
// Arguments not named as changed are only read; datasets stay open, in
// their mode, unless said. A text attribute that is read ("units",
// "title") may be NC_CHAR or a netCDF-4 NC_STRING of one value; it ends at
// its first NUL (a stored closing NUL is dropped, as ncdump drops it) and
// is cut or padded with blanks to the caller's text.
//
// Datasets that the library opens or creates are closed through it
// (KZclose, cf_close, or a cf_ read that switches files). The library
// closes those still open when the run ends; one that a caller closed with
// a plain nc_close is closed again then, which fails ("IN ROUTINE KZclose",
// "NetCDF: Not a valid ID", "Stopped") and turns the exit status of a run
// that ended cleanly into 1.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "padded_text.hpp"

namespace fieldio {

// ---- settings, lengths, reports ----------------------------------------
// Sets one setting by name ("RESET_PARAMS_" restores the defaults on the
// first call of the run or with a value above 0.5). An unknown name writes
// the two records "KZparam (libKZ) Error: " and "  parameter undefined:" +
// PARname, changes nothing and returns.
void KZparam(const padded_text& PARname, float PARvalue);
// Length of TEXT before its first run of three blanks, 0 to 510. A TEXT of
// more than 512 characters is refused.
int varsize(const padded_text& TEXT);
// Returns when STATUS is 0; otherwise stops, reporting ROUTINE at its full
// length.
void handle_err(const padded_text& ROUTINE, int STATUS);

// ---- field reader ------------------------------------------------------
// VAR holds NI x NJ x NLEV values; VARX, VARY, VARZ at least NI, NJ, NLEV.
// Changes VAR, and for ranks 2 to 4 VARX, VARY, VARZ (rank 4) and VARunits
// (all blanks without a "units" attribute). On each failure:
// - an extent below 1 (the message names it) or a shorter array: refused;
// - the variable missing under NOVAR_WARNING 1 or less: all of VAR filled
//   with NOVAR_REPLACE, nothing else changed, and it returns (at 1 after the
//   warning "WARNING (KZsread): variable not found:");
// - the variable missing under NOVAR_WARNING 2 or more, or its lookup
//   failing: "Error reading variable: " + the name, then stops ("KZsread");
// - a rank not 1 to 4: ends the run ("KZread ERROR : data field dimension ?");
// - a start beyond a dimension (also ITIME beyond the records): ends the run
//   with the three "requested area out" records naming the dimension;
// - a region reaching past the file: clipped, with the three "empty portion
//   in field" records, and what lies outside it in VAR, VARX, VARY, VARZ
//   keeps its contents; the read goes on;
// - a missing coordinate variable: "Coordinate values not found:" + the
//   dimension's name, then stops ("KZread    ");
// - "units" neither text nor one string, any other netCDF failure (ITIME
//   below 1 among them): stops;
// - values outside READ_MIN_WARN..READ_MAX_WARN, once one of them is set:
//   the four "out of specified bounds" records; the data are kept.
// KZsread: the same without the coordinate arrays. The dataset stays open,
// in its mode.
void KZread(int FILEid, const padded_text& VARname, int ITIME, int LEVEL, int I1, int J1, int NI, int NJ, int NLEV,
            std::span<float> VARX, std::span<float> VARY, std::span<float> VARZ, padded_text& VARunits,
            std::span<float> VAR);
void KZsread(int FILEid, const padded_text& VARname, int ITIME, int LEVEL, int I1, int J1, int NI, int NJ, int NLEV,
             padded_text& VARunits, std::span<float> VAR);

// ---- reading by file name ----------------------------------------------
// Opens FILEnam read-only into FILEid; TITLE gets the global "title" (all
// blanks when there is none or it cannot be read as text, which is not
// reported). A failed open writes "Error opening file: " + FILEnam and
// stops ("KZropen"); so does a classic-format file that is shorter than its
// header declares or whose header cannot be read, with that reason in place
// of netCDF's message. The dataset stays open until KZclose or the end of
// the run.
void KZropen(const padded_text& FILEnam, int& FILEid, padded_text& TITLE);
// Closes FILEid; a failure (an id not open among them) stops ("KZclose").
// The current-file record is left alone.
void KZclose(int FILEid);
// Read one level (cf_read2d) or NLEV levels (cf_read3d) through KZread
// into VAR. FILENAME becomes the current file, read-only, and stays open;
// a different current file is closed first. A FILENAME of more than 200
// significant characters (trailing blanks do not count) is refused before
// the current file is touched. Otherwise failures as KZclose (of the former
// current file), KZropen and KZread; after a failed read the file stays
// current.
void cf_read2d(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int LEVEL,
               std::span<float> VAR);
void cf_read3d(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int NLEV,
               std::span<float> VAR);
// The dimensions of variable VARNAME (cut with varsize) in netCDF order,
// slowest first, for a caller that checks a shape before it reads.
// FILENAME becomes the current file as with cf_read2d (same limit of 200
// characters, opens, reports and stops); no value is read. std::nullopt
// when the file has no such variable (or its lookup fails), whose read then
// reports as usual. A failed dimension query stops ("KZsread").
struct cf_dimension {
  std::string name;
  std::size_t length = 0;
};
std::optional<std::vector<cf_dimension>> cf_variable_shape(const padded_text& FILENAME, const padded_text& VARNAME);

// ---- writing by file name ----------------------------------------------
// Opens FILEnam for reading and writing into FILEid; a failed open (or a
// truncated classic file) is reported and stops as in KZropen, naming
// "KZwopen". The dataset stays open until KZclose or the end of the run.
void KZwopen(const padded_text& FILEnam, int& FILEid);
// The cf_ routines below take file names of at most 200 significant
// characters (trailing blanks do not count), the width of the current-file
// record; a longer name is refused before anything is opened or closed.
//
// KZwopen, then records the file as current. A file current before stays
// open, no longer recorded (close it with KZclose and its id). Failures as
// KZwopen; the record is then unchanged.
void cf_open(const padded_text& FILENAME, int& FILEID);
// KZwrite through the current file when FILENAME names it (it stays open);
// otherwise FILENAME is opened, written and closed, and the record is
// unchanged. Failures as KZwopen, KZwrite (a current file opened read-only
// by a cf_ read stops at the write), KZclose.
void cf_write(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int NLEV,
              std::span<const float> VAR);
// Closes the current file when FILENAME names it, else writes the record
// "<FILENAME> not opened" and goes on (a current file of another name stays
// open, no longer recorded); either way no file is current after. A failed
// close stops ("KZclose").
void cf_close(const padded_text& FILENAME);

// ---- coordinate lookups and version ------------------------------------
// KZgtime brackets RQtime in "time", KZgindx RQval in VARname, by bisection
// (T1/V1, T2/V2 = -1.0 at or above the last value, K). Any netCDF failure
// stops, reported as "KZgtime" and "KZgindex": no "time" dimension or
// variable, no such variable (whatever NOVAR_WARNING says), a scalar
// VARname, an empty dimension.
void KZgtime(int FILEid, float RQtime, float& T1, float& T2, int& K);
void KZgindx(int FILEid, const padded_text& VARname, float RQval, float& V1, float& V2, int& K);
// Nearest value V1, the one after it V2 and its index K. A miss (nearest
// farther than 1.0E9, or an empty dimension) gives K = -1 and V2 = -1.0 and
// does not end the run; V1 is left alone when no value was taken. netCDF
// failures stop as for KZgindx, reported as "KZfindex".
void KZfindx(int FILEid, const padded_text& VARname, float RQval, float& V1, float& V2, int& K);
// Sets both texts (blank-padded to their lengths); no failure.
void KZversion(padded_text& KZver, padded_text& NCver);

// ---- file definition table ---------------------------------------------
// Starts a definition in the process-wide table; FILENAME and TITLE are
// kept in 200 characters each (so a longer FILENAME never matches the name
// given to cf_create_file), and the current-file record is left alone.
// No failure.
void cf_ini_file(const padded_text& FILENAME, const padded_text& TITLE);
// Appends the next dimension (the first is the time dimension; SIZE 0 makes
// it unlimited). A 22nd dimension or more than 99999 values end the run
// ("cf_create_dim - Error: ..."); VALUES shorter than SIZE is refused.
void cf_create_dim(const padded_text& NAME, const padded_text& UNITS, int SIZE, std::span<const float> VALUES);
// Append one variable, or one per variable line of LISTFILE. A 301st
// variable ends the run ("cf_create_var - Error: no room for variable").
// A list file that cannot be opened or read ends the run as a text file
// does: the system's error on standard error and its number as exit status
// (2 for a missing file), not 1.
void cf_create_var(const padded_text& NAME, const padded_text& LONGNAME, const padded_text& UNITS,
                   const padded_text& DIM4, const padded_text& DIM1, const padded_text& DIM2, const padded_text& DIM3);
void cf_create_var_via_file(const padded_text& LISTFILE);
// KZscreate from the table, then the new file is closed; it does not become
// current. A FILENAME other than cf_ini_file's ends the run with the record
// "ERROR: not " + the table's name before anything is created. Otherwise
// failures as KZscreate and KZclose. The table's long names are left in
// their standard-name form.
void cf_create_file(const padded_text& FILENAME);

// ---- file creation -----------------------------------------------------
// DIMSIZE, NAMdim, DIMUNITS: entries 0..NDIM. DIMVAL: MAXVAL x (NDIM+1),
// value index fastest. VARDIMS: 4 x NVAR, slot index fastest.
// Creates FILEnam (classic format, an existing file overwritten) and returns
// it in FILEid, open in data mode; the caller closes it. Rewrites
// VARLONG(1..NVAR) in place into the standard-name form. Every failure ends
// the run:
// - before the file is created: NDIM above 100 or below 0, NATT below 1, a
//   DIMSIZE above MAXVAL end the run with their records; a table shorter
//   than NDIM, NVAR, NATT, MAXVAL say is refused;
// - from the creation on: a netCDF failure (a file that cannot be created,
//   a name netCDF refuses, a second unlimited dimension among them) stops,
//   reported as "KZscreate (field)" for the definition of a data variable
//   and "KZscreate" otherwise; NAMdim(0) not beginning with "time", a slot
//   naming no dimension, a per-level range variable name of more than 30
//   characters end the run with their records;
// - a listed float attribute that cannot be put: the file is finished, then
//   the run ends with the stop text "KZscreate : Sorry, an error occured.".
// A failure after the creation leaves the file on disk as far as it was
// defined: the close at the end of the run writes its header, so it looks
// like a valid netCDF file. Only the exit status tells it apart.
void KZscreate(const padded_text& FILEnam, const padded_text& TITLE, int NDIM, std::span<const int> DIMSIZE,
               int MAXVAL, std::span<const padded_text> NAMdim, std::span<const padded_text> DIMUNITS,
               std::span<const float> DIMVAL, int MAXVAR, int NVAR, std::span<const padded_text> VARNAME,
               std::span<const padded_text> VARDIMS, std::span<const padded_text> VARUNITS,
               std::span<padded_text> VARLONG, int NATT, std::span<const padded_text> ATTNAME,
               std::span<const int> ATTNVAL, int& FILEid);

// ---- attribute writers -------------------------------------------------
// KZwcatt: text attribute of VARname, or of the file for "GLOBAL_ATT". It
// enters define mode and leaves it, so the dataset must be in data mode and
// is so afterwards. KZwratt: float attribute of VARname; the mode is the
// caller's (in data mode netCDF takes only a replacement that needs no more
// room). Both: a missing variable writes the record "KZwcatt -ERROR :
// Variable <name> not found -> not written." (or KZwratt's) and returns
// without writing; any netCDF failure stops (a dataset in define mode or
// opened read-only, for KZwratt in data mode an attribute that is new or
// needs more room); KZwratt refuses VALUES shorter than NVAL.
void KZwcatt(int FILEid, const padded_text& VARname, const padded_text& ATTname, const padded_text& ATTtext);
void KZwratt(int FILEid, const padded_text& VARname, const padded_text& ATTname, int NVAL,
             std::span<const float> VALUES);

// ---- field writers -----------------------------------------------------
// KZwrite: one time step, all levels; KZlwrite: level ILEV of one time step
// (rank 3 or 4). Both then update "actual_range" and the per-level range
// variable where the variable has them. On each failure:
// - the variable cannot be found (or FILEid is not open): they return
//   quietly without writing;
// - VAR shorter than its extents: refused;
// - a field smaller than the file: the three " has an empty part." warning
//   records, and the write goes on;
// - a field larger than the file: cut to it, with the three " will be
//   truncated." warning records (KZwrite extends an unlimited dimension
//   instead, without a record);
// - a rank they do not serve, ITIME beyond a fixed time dimension, ILEV
//   beyond the levels: the run ends with their records;
// - any netCDF failure (ITIME or ILEV below 1, a dataset opened read-only,
//   a per-level range variable with fewer levels than the field among
//   them): stops, reported as "KZwrite" or "KZlwrite".
// What was written before a stop stays in the dataset. The dataset is
// neither closed nor switched out of data mode.
void KZwrite(int FILEid, const padded_text& VARname, int ITIME, int NI, int NJ, int NLEV, std::span<const float> VAR);
void KZlwrite(int FILEid, const padded_text& VARname, int ITIME, int ILEV, int NI, int NJ, std::span<const float> VAR);

}  // namespace fieldio
