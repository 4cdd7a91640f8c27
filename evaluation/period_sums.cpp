#include "period_sums.hpp"

#include <algorithm>
#include <cstdint>

#include "calendar.hpp"
#include "worker_team.hpp"

namespace obsmatch {

namespace {

// Planes of the cube in calendar order, counted from 0: day d of year
// index yi is plane (yi - 1) * 366 + d - 1.
int plane_number(int year, int day) {
  return (daily_cube::year_index(year) - 1) * day_planes + (day - 1);
}

// A request on its way through the cube.
struct running_sum {
  std::size_t offset;  // pixel within a plane
  int last_plane;      // plane number of the period's last day
  std::uint32_t id;    // position in the request list
  float sum;
};

}  // namespace

int period_days(const period& p) {
  if (p.yr1 < p.yr2) {
    int days = std::max(0, days_in_year(p.yr1) - p.dj1 + 1);
    for (int y = p.yr1 + 1; y < p.yr2; ++y) days += days_in_year(y);
    return days + p.dj2;
  }
  if (p.yr1 == p.yr2) return std::max(0, p.dj2 - p.dj1 + 1);
  return 0;
}

float period_sum(const daily_cube& cube, int x, int y, const period& p) {
  float sum = 0.0f;
  auto add_days = [&](int year, int first, int last) {
    const int yi = daily_cube::year_index(year);
    for (int d = first; d <= last; ++d) sum += cube(x, y, d, yi);
  };
  if (p.yr1 < p.yr2) {
    add_days(p.yr1, p.dj1, days_in_year(p.yr1));
    for (int year = p.yr1 + 1; year < p.yr2; ++year) add_days(year, 1, days_in_year(year));
    add_days(p.yr2, 1, p.dj2);
  } else if (p.yr1 == p.yr2) {
    add_days(p.yr1, p.dj1, p.dj2);
  }
  return sum;
}

float period_value(float sum, const period& p) {
  if (p.yr1 < p.yr2) return sum / static_cast<float>(p.yr2 - p.yr1 + 1);
  return sum;
}

namespace {

// The walk of period_sums over one list of requests, on the calling thread.
std::vector<float> walk_cube(const daily_cube& cube, std::span<const period_request> requests) {
  std::vector<float> sums(requests.size(), 0.0f);

  // A period covers the planes from its first day to its last day, except
  // the planes 366 of years of 365 days other than its last day. Periods
  // without a day never enter the walk and keep their sum 0.
  struct pending {
    int first_plane;
    running_sum run;
  };
  std::vector<pending> waiting;
  waiting.reserve(requests.size());
  for (std::size_t r = 0; r < requests.size(); ++r) {
    const period& p = requests[r].when;
    if (period_days(p) == 0) continue;
    const int first = plane_number(p.yr1, p.dj1);
    const int last = plane_number(p.yr2, p.dj2);
    waiting.push_back({first, {cube.pixel_offset(requests[r].x, requests[r].y), last, static_cast<std::uint32_t>(r), 0.0f}});
  }
  std::sort(waiting.begin(), waiting.end(), [](const pending& a, const pending& b) {
    if (a.first_plane != b.first_plane) return a.first_plane < b.first_plane;
    return a.run.offset < b.run.offset;
  });

  // The running sums, kept in increasing pixel order so that each plane is
  // read forwards.
  std::vector<running_sum> active;
  std::vector<running_sum> merged;
  std::vector<running_sum> starting;
  auto by_offset = [](const running_sum& a, const running_sum& b) { return a.offset < b.offset; };
  std::size_t next = 0;
  int plane = 0;
  for (int yi = 1; yi <= cube_years; ++yi) {
    const int year = first_cube_year + yi - 1;
    const int year_days = days_in_year(year);
    for (int day = 1; day <= day_planes; ++day, ++plane) {
      if (next < waiting.size() && waiting[next].first_plane == plane) {
        starting.clear();
        for (; next < waiting.size() && waiting[next].first_plane == plane; ++next) starting.push_back(waiting[next].run);
        merged.resize(active.size() + starting.size());
        std::merge(active.begin(), active.end(), starting.begin(), starting.end(), merged.begin(), by_offset);
        active.swap(merged);
      }
      if (active.empty()) continue;
      const float* values = cube.plane(day, yi).data();
      // Plane 366 of a year of 365 days counts only as a period's last day.
      const bool last_day_only = day > year_days;
      std::size_t kept = 0;
      for (running_sum& s : active) {
        const bool ends = s.last_plane == plane;
        if (!last_day_only || ends) s.sum += values[s.offset];
        if (ends)
          sums[s.id] = s.sum;
        else
          active[kept++] = s;
      }
      active.resize(kept);
    }
  }
  return sums;
}

}  // namespace

std::vector<float> period_sums(const daily_cube& cube, std::span<const period_request> requests, unsigned threads) {
  worker_team team(threads);
  if (team.size() == 1) return walk_cube(cube, requests);

  // Each worker walks the cube for the requests of one range of pixels, so
  // that the workers read apart within each plane. A request's sum is made
  // as in the walk of all requests; only the thread that makes it differs.
  std::vector<std::uint32_t> by_pixel(requests.size());
  for (std::size_t r = 0; r < requests.size(); ++r) by_pixel[r] = static_cast<std::uint32_t>(r);
  std::stable_sort(by_pixel.begin(), by_pixel.end(), [&](std::uint32_t a, std::uint32_t b) {
    return cube.pixel_offset(requests[a].x, requests[a].y) < cube.pixel_offset(requests[b].x, requests[b].y);
  });
  std::vector<float> sums(requests.size(), 0.0f);
  team.run([&](unsigned worker, unsigned workers) {
    const share s = share_of(by_pixel.size(), worker, workers);
    std::vector<period_request> mine;
    mine.reserve(s.end - s.begin);
    for (std::size_t k = s.begin; k < s.end; ++k) mine.push_back(requests[by_pixel[k]]);
    const std::vector<float> part = walk_cube(cube, mine);
    for (std::size_t k = s.begin; k < s.end; ++k) sums[by_pixel[k]] = part[k - s.begin];
  });
  return sums;
}

}  // namespace obsmatch
