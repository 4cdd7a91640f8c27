// The netCDF field I/O library: the KZ routines and the cf_ front end.
//
// Routines read, define, create and write gridded single-precision fields in
// netCDF files. None returns a status: each succeeds, warns on standard
// output and goes on, or reports and ends the run (status 1; see
// run_stop.hpp). Texts are blank-padded (`padded_text`); every name or text
// a caller passes is cut with `varsize` before it reaches netCDF.
//
// Arrays are in Fortran layout: first index fastest, indices from 1. The
// first index of a field runs along the variable's last netCDF dimension.
//
// "Ends the run" below: message records on standard output (for a netCDF
// failure "IN ROUTINE " + the routine and netCDF's message, then the stop
// text "Stopped" on standard error), every dataset the library opened
// closed, exit status 1. An array shorter than its stated extents ends the
// run before it is read or written, with a message on standard error.
// Arguments not named as changed are only read; datasets stay open, in
// their mode, unless said. A text attribute that is read ("units",
// "title") may be NC_CHAR or a netCDF-4 NC_STRING of one value; it ends at
// its first NUL (a stored closing NUL is dropped, as ncdump drops it) and
// is cut or padded with blanks to the caller's text.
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
// two records, changes nothing and returns.
void KZparam(const padded_text& PARname, float PARvalue);
// Length of TEXT before its first run of three blanks, 0 to 510. A TEXT of
// more than 512 characters ends the run.
int varsize(const padded_text& TEXT);
// Returns when STATUS is 0; otherwise reports ROUTINE and ends the run.
void handle_err(const padded_text& ROUTINE, int STATUS);

// ---- field reader ------------------------------------------------------
// VAR holds NI x NJ x NLEV values; VARX, VARY, VARZ at least NI, NJ, NLEV.
// An extent below 1 (named in the message) or a shorter array ends the run
// before anything is read.
// Changes VAR, and for ranks 2 to 4 VARX, VARY, VARZ (rank 4) and VARunits;
// a region reaching past the file is clipped with a warning and whatever
// lies outside it keeps its contents. A missing variable under
// NOVAR_WARNING 1 or less fills all of VAR with NOVAR_REPLACE (warning at 1)
// and changes nothing else; every other failure ends the run: the variable
// missing otherwise, a start outside the file, a rank not 1 to 4, a missing
// coordinate variable, "units" neither text nor one string, any netCDF
// failure. KZsread: the
// same without the coordinate arrays. The dataset stays open, in its mode.
void KZread(int FILEid, const padded_text& VARname, int ITIME, int LEVEL, int I1, int J1, int NI, int NJ, int NLEV,
            std::span<float> VARX, std::span<float> VARY, std::span<float> VARZ, padded_text& VARunits,
            std::span<float> VAR);
void KZsread(int FILEid, const padded_text& VARname, int ITIME, int LEVEL, int I1, int J1, int NI, int NJ, int NLEV,
             padded_text& VARunits, std::span<float> VAR);

// ---- reading by file name ----------------------------------------------
// Opens FILEnam read-only into FILEid; TITLE gets the global "title" (all
// blanks when there is none or it cannot be read as text). A failed open ends the run.
// The dataset stays open until KZclose or the end of the run.
void KZropen(const padded_text& FILEnam, int& FILEid, padded_text& TITLE);
// Closes FILEid; a failure ends the run. The current-file record is left
// alone.
void KZclose(int FILEid);
// Read one level (cf_read2d) or NLEV levels (cf_read3d) through KZread
// into VAR. FILENAME becomes the current file, read-only, and stays open;
// a different current file is closed first. Failures as KZropen, KZread.
void cf_read2d(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int LEVEL,
               std::span<float> VAR);
void cf_read3d(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int NLEV,
               std::span<float> VAR);
// The dimensions of variable VARNAME (cut with varsize) in netCDF order,
// slowest first, for a caller that checks a shape before it reads.
// FILENAME becomes the current file as with cf_read2d (same opens, reports
// and stops); no value is read. std::nullopt when the file has no such
// variable (or its lookup fails), whose read then reports as usual. A
// failed dimension query is reported with "KZsread" and ends the run.
struct cf_dimension {
  std::string name;
  std::size_t length = 0;
};
std::optional<std::vector<cf_dimension>> cf_variable_shape(const padded_text& FILENAME, const padded_text& VARNAME);

// ---- writing by file name ----------------------------------------------
// Opens FILEnam for reading and writing into FILEid; a failed open ends the
// run. The dataset stays open until KZclose or the end of the run.
void KZwopen(const padded_text& FILEnam, int& FILEid);
// KZwopen, then records the file as current. A file current before stays
// open, no longer recorded (close it with KZclose and its id).
void cf_open(const padded_text& FILENAME, int& FILEID);
// KZwrite through the current file when FILENAME names it (it stays open);
// otherwise FILENAME is opened, written and closed, and the record is
// unchanged. Failures as KZwopen, KZwrite, KZclose.
void cf_write(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int NLEV,
              std::span<const float> VAR);
// Closes the current file when FILENAME names it, else writes the record
// "<FILENAME> not opened" and goes on; either way no file is current after.
// A failed close ends the run.
void cf_close(const padded_text& FILENAME);

// ---- coordinate lookups and version ------------------------------------
// KZgtime brackets RQtime in "time", KZgindx RQval in VARname, by bisection
// (T1/V1, T2/V2 = -1.0 at or above the last value, K). Any netCDF failure
// ends the run: no "time" or no such variable (whatever NOVAR_WARNING
// says), an empty dimension.
void KZgtime(int FILEid, float RQtime, float& T1, float& T2, int& K);
void KZgindx(int FILEid, const padded_text& VARname, float RQval, float& V1, float& V2, int& K);
// Nearest value V1, the one after it V2 and its index K. A miss (nearest
// farther than 1.0E9, or an empty dimension) gives K = -1 and V2 = -1.0 and
// does not end the run; V1 is left alone when no value was taken. netCDF
// failures end the run.
void KZfindx(int FILEid, const padded_text& VARname, float RQval, float& V1, float& V2, int& K);
// Sets both texts (blank-padded to their lengths); no failure.
void KZversion(padded_text& KZver, padded_text& NCver);

// ---- file definition table ---------------------------------------------
// Starts a definition in the process-wide table; the current-file record is
// left alone. No failure.
void cf_ini_file(const padded_text& FILENAME, const padded_text& TITLE);
// Appends the next dimension (the first is the time dimension; SIZE 0 makes
// it unlimited). A 22nd dimension, more than 99999 values or VALUES shorter
// than SIZE end the run.
void cf_create_dim(const padded_text& NAME, const padded_text& UNITS, int SIZE, std::span<const float> VALUES);
// Append one variable, or one per variable line of LISTFILE. A 301st
// variable ends the run; so does a list file that cannot be read (a
// platform error on standard error).
void cf_create_var(const padded_text& NAME, const padded_text& LONGNAME, const padded_text& UNITS,
                   const padded_text& DIM4, const padded_text& DIM1, const padded_text& DIM2, const padded_text& DIM3);
void cf_create_var_via_file(const padded_text& LISTFILE);
// KZscreate from the table, then the new file is closed; it does not become
// current. A FILENAME other than cf_ini_file's ends the run before anything
// is created. The table's long names are left in their standard-name form.
void cf_create_file(const padded_text& FILENAME);

// ---- file creation -----------------------------------------------------
// DIMSIZE, NAMdim, DIMUNITS: entries 0..NDIM. DIMVAL: MAXVAL x (NDIM+1),
// value index fastest. VARDIMS: 4 x NVAR, slot index fastest.
// Creates FILEnam (classic format, an existing file overwritten) and returns
// it in FILEid, open in data mode; the caller closes it. Rewrites
// VARLONG(1..NVAR) in place into the standard-name form. Every failure ends
// the run: NDIM, NATT or a DIMSIZE beyond what the tables hold, or a table
// shorter than NDIM, NVAR, NATT say, before the file is created; a name
// netCDF refuses, a slot naming no dimension, any netCDF failure, while it
// is defined; a listed float attribute that fails, once the file is finished.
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
// room). Both: a missing variable writes a record and returns without
// writing; any netCDF failure (and for KZwratt VALUES shorter than NVAL)
// ends the run.
void KZwcatt(int FILEid, const padded_text& VARname, const padded_text& ATTname, const padded_text& ATTtext);
void KZwratt(int FILEid, const padded_text& VARname, const padded_text& ATTname, int NVAL,
             std::span<const float> VALUES);

// ---- field writers -----------------------------------------------------
// KZwrite: one time step, all levels; KZlwrite: level ILEV of one time step
// (rank 3 or 4). Both then update "actual_range" and the per-level range
// variable where the variable has them. They return quietly without
// writing when the variable cannot be found (or FILEid is not open). A field
// larger than the file is cut with a warning (KZwrite extends an unlimited
// dimension instead); a rank they do not serve, ITIME beyond a fixed time
// dimension, ILEV beyond the levels and any netCDF failure end the run.
// The dataset is neither closed nor switched out of data mode.
void KZwrite(int FILEid, const padded_text& VARname, int ITIME, int NI, int NJ, int NLEV, std::span<const float> VAR);
void KZlwrite(int FILEid, const padded_text& VARname, int ITIME, int ILEV, int NI, int NJ, std::span<const float> VAR);

}  // namespace fieldio
