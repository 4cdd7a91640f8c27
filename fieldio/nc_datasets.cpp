#include "nc_datasets.hpp"

#include <netcdf.h>

#include <algorithm>
#include <vector>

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

void close_tracked_datasets() {
  std::vector<int> ids;
  ids.swap(tracked());
  for (int id : ids) nc_close(id);
}

}  // namespace fieldio
