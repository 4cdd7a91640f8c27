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

// A classic-format file must be as long as its header declares: netCDF
// would read a missing end as zeros. A short or unreadable file is
// reported as a failed open is, with the lengths in place of the netCDF
// message. netCDF-4 files need no check (HDF5 refuses a truncated one).
void require_complete_file(const padded_text& FILEnam, const std::string& path, int ncid, const char* routine) {
  int format = 0;
  if (nc_inq_format_extended(ncid, &format, nullptr) != NC_NOERR || format != NC_FORMATX_NC3) return;
  const classic_header h = read_classic_header(path);
  // Two records, so that the lengths are not split across the lines of one.
  std::string problem;
  if (!h.ok)
    problem = "  " + h.problem;
  else if (h.file_length < h.layout.declared_length())
    problem = "  " + std::to_string(h.file_length) + " bytes, its header declares " +
              std::to_string(h.layout.declared_length()) + " bytes";
  else
    return;
  // Closed without writing anything: a file open for writing would
  // otherwise be padded to its declared length.
  nc_abort(ncid);
  message({"Error opening file: ", FILEnam.view()});
  message({"IN ROUTINE ", routine});
  message({"File ", path, h.ok ? " is truncated:" : " cannot be used:"});
  message({problem});
  stop_run("Stopped");
}

}  // namespace

int open_named_dataset(const padded_text& FILEnam, int mode, const char* routine) {
  first_call_reset();
  int ncid = 0;
  const std::string path(FILEnam.trimmed());
  const int status = nc_open(path.c_str(), mode, &ncid);
  if (status != NC_NOERR) {
    message({"Error opening file: ", FILEnam.view()});
    handle_err(routine, status);
  }
  require_complete_file(FILEnam, path, ncid, routine);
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
