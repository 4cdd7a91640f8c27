#include "nc_datasets.hpp"

#include <netcdf.h>

#include <algorithm>
#include <string>
#include <vector>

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

int open_named_dataset(const padded_text& FILEnam, int mode, const char* routine) {
  first_call_reset();
  int ncid = 0;
  const int status = nc_open(std::string(FILEnam.trimmed()).c_str(), mode, &ncid);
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
