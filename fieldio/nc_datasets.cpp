#include "nc_datasets.hpp"

#include <netcdf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classic_header.hpp"
#include "kz_settings.hpp"
#include "libKZ_fast.hpp"
#include "run_stop.hpp"

namespace fieldio {

namespace {
std::vector<int>& tracked() {
  static auto* ids = new std::vector<int>;  // outlives exit handlers
  return *ids;
}
}  // namespace

void track_dataset(int ncid) {
  register_closer(&close_tracked_datasets);
  if (std::find(tracked().begin(), tracked().end(), ncid) == tracked().end()) tracked().push_back(ncid);
}

void untrack_dataset(int ncid) {
  auto& ids = tracked();
  ids.erase(std::remove(ids.begin(), ids.end(), ncid), ids.end());
}

namespace {

// A classic-format file is checked before netCDF reads it: netCDF trusts
// its header's counts and lengths (a damaged one makes it crash or allocate
// gigabytes), and it would read a missing end of the data as zeros. A file
// that cannot be used is reported as a failed open is, with the reason in
// place of the netCDF message, and netCDF never sees it. Other formats go
// to netCDF unchecked (HDF5 refuses a truncated netCDF-4 file itself).
void require_sound_classic_file(const padded_text& FILEnam, const std::string& path, const char* routine) {
  const classic_header h = read_classic_header(path);
  if (!h.classic || h.complete()) return;
  message({"Error opening file: ", FILEnam.view()});
  message({"IN ROUTINE ", routine});
  message({"File ", path, h.ok ? " is truncated:" : " cannot be used:"});
  // Records of their own, so that no number is split across two lines.
  if (!h.ok) {
    message({"  ", h.problem});
    if (!h.problem_more.empty()) message({"  ", h.problem_more});
  } else {
    message({"  ", std::to_string(h.file_length), " bytes, its header declares ",
             std::to_string(h.layout.declared_length()), " bytes"});
  }
  stop_run("Stopped");
}

}  // namespace

int open_named_dataset(const padded_text& FILEnam, int mode, const char* routine) {
  first_call_reset();
  int ncid = 0;
  const std::string path(FILEnam.trimmed());
  require_sound_classic_file(FILEnam, path, routine);
  const int status = nc_open(path.c_str(), mode, &ncid);
  if (status != NC_NOERR) {
    message({"Error opening file: ", FILEnam.view()});
    handle_err(routine, status);
  }
  track_dataset(ncid);
  return ncid;
}

int close_tracked_datasets() {
  std::vector<int> ids;
  ids.swap(tracked());
  // Every dataset is closed before any failure is reported.
  std::vector<int> failed;  // their statuses
  for (int id : ids)
    if (const int status = nc_close(id); status != NC_NOERR) failed.push_back(status);
  // Reported as a failed KZclose would be; the run ends with status 1.
  for (int status : failed) report_nc_failure("KZclose", status);
  if (failed.empty()) return 0;
  write_stop_text("Stopped");
  return failed_run_status;
}

}  // namespace fieldio
