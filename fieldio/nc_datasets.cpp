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

void close_tracked_datasets() {
  std::vector<int> ids;
  ids.swap(tracked());
  for (int id : ids) nc_close(id);
}

}  // namespace fieldio
