// The write side of file access: KZwopen on ids, and the cf_ front end on
// file names with its one current file (cf_open, cf_write, cf_close).
//
// cf_open records a file without closing the one it replaces; that dataset
// stays tracked, so it is still closed when the run ends. A name names the
// current file when there is one and the name equals the record, trailing
// blanks ignored; a name with more than 200 significant characters, which
// the record could not hold, ends the run in every one of these routines.
#include <netcdf.h>

#include <string>

#include "cf_file_table.hpp"
#include "kz_settings.hpp"
#include "libKZ_fast.hpp"
#include "nc_datasets.hpp"

namespace fieldio {

void KZwopen(const padded_text& FILEnam, int& FILEid) { FILEid = open_named_dataset(FILEnam, NC_WRITE, "KZwopen"); }

void cf_open(const padded_text& FILENAME, int& FILEID) {
  require_recordable_name("cf_open", FILENAME);
  KZwopen(FILENAME, FILEID);
  open_file_name() = FILENAME.view();
  open_file_id() = FILEID;
}

void cf_write(const padded_text& FILENAME, const padded_text& VARNAME, int ITIME, int NI, int NJ, int NLEV,
              std::span<const float> VAR) {
  require_recordable_name("cf_write", FILENAME);
  if (is_current_file(FILENAME)) {
    KZwrite(open_file_id(), VARNAME, ITIME, NI, NJ, NLEV, VAR);
    return;
  }
  // Another file: open it for this one write only; the record is untouched.
  int id = 0;
  KZwopen(FILENAME, id);
  KZwrite(id, VARNAME, ITIME, NI, NJ, NLEV, VAR);
  KZclose(id);
}

void cf_close(const padded_text& FILENAME) {
  require_recordable_name("cf_close", FILENAME);
  if (is_current_file(FILENAME))
    KZclose(open_file_id());
  else
    message({FILENAME.view(), " not opened"});
  forget_current_file();
}

}  // namespace fieldio
