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
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "padded_text.hpp"

namespace fieldio {

// ---- settings, lengths, reports ----------------------------------------
void KZparam(const padded_text& PARname, float PARvalue);
int varsize(const padded_text& TEXT);
void handle_err(const padded_text& ROUTINE, int STATUS);

// ---- field reader ------------------------------------------------------
// VAR holds NI x NJ x NLEV values; VARX, VARY, VARZ at least NI, NJ, NLEV.
void KZread(int FILEid, const padded_text& VARname, int ITIME, int LEVEL, int I1, int J1, int NI, int NJ, int NLEV,
            std::span<float> VARX, std::span<float> VARY, std::span<float> VARZ, padded_text& VARunits,
            std::span<float> VAR);
void KZsread(int FILEid, const padded_text& VARname, int ITIME, int LEVEL, int I1, int J1, int NI, int NJ, int NLEV,
             padded_text& VARunits, std::span<float> VAR);

// ---- reading by file name ----------------------------------------------
void KZropen(const padded_text& FILEnam, int& FILEid, padded_text& TITLE);
void KZclose(int FILEid);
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
void KZwopen(const padded_text& FILEnam, int& FILEid);
void cf_open(const padded_text& FILENAME, int& FILEID);
void cf_write(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int NLEV,
              std::span<const float> VAR);
void cf_close(const padded_text& FILENAME);

// ---- coordinate lookups and version ------------------------------------
void KZgtime(int FILEid, float RQtime, float& T1, float& T2, int& K);
void KZgindx(int FILEid, const padded_text& VARname, float RQval, float& V1, float& V2, int& K);
void KZfindx(int FILEid, const padded_text& VARname, float RQval, float& V1, float& V2, int& K);
void KZversion(padded_text& KZver, padded_text& NCver);

// ---- file definition table ---------------------------------------------
void cf_ini_file(const padded_text& FILENAME, const padded_text& TITLE);
void cf_create_dim(const padded_text& NAME, const padded_text& UNITS, int SIZE, std::span<const float> VALUES);
void cf_create_var(const padded_text& NAME, const padded_text& LONGNAME, const padded_text& UNITS,
                   const padded_text& DIM4, const padded_text& DIM1, const padded_text& DIM2, const padded_text& DIM3);
void cf_create_var_via_file(const padded_text& LISTFILE);
void cf_create_file(const padded_text& FILENAME);

// ---- file creation -----------------------------------------------------
// DIMSIZE, NAMdim, DIMUNITS: entries 0..NDIM. DIMVAL: MAXVAL x (NDIM+1),
// value index fastest. VARDIMS: 4 x NVAR, slot index fastest.
void KZscreate(const padded_text& FILEnam, const padded_text& TITLE, int NDIM, std::span<const int> DIMSIZE,
               int MAXVAL, std::span<const padded_text> NAMdim, std::span<const padded_text> DIMUNITS,
               std::span<const float> DIMVAL, int MAXVAR, int NVAR, std::span<const padded_text> VARNAME,
               std::span<const padded_text> VARDIMS, std::span<const padded_text> VARUNITS,
               std::span<padded_text> VARLONG, int NATT, std::span<const padded_text> ATTNAME,
               std::span<const int> ATTNVAL, int& FILEid);

// ---- attribute writers -------------------------------------------------
void KZwcatt(int FILEid, const padded_text& VARname, const padded_text& ATTname, const padded_text& ATTtext);
void KZwratt(int FILEid, const padded_text& VARname, const padded_text& ATTname, int NVAL,
             std::span<const float> VALUES);

// ---- field writers -----------------------------------------------------
void KZwrite(int FILEid, const padded_text& VARname, int ITIME, int NI, int NJ, int NLEV, std::span<const float> VAR);
void KZlwrite(int FILEid, const padded_text& VARname, int ITIME, int ILEV, int NI, int NJ, std::span<const float> VAR);

}  // namespace fieldio
