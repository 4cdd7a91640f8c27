#include "grid_search.hpp"

#include <algorithm>
#include <cmath>

#include "distance.hpp"

namespace obsmatch {

namespace {

// Below this length the sum of a tile's unit vectors gives no direction
// (its pixels spread around the sphere); the tile's first pixel stands in
// as the centre of its cap.
constexpr double min_centre_norm = 1.0e-6;
// A cap's radius is widened by this, relative and absolute, far beyond the
// double-precision rounding of the chords it bounds.
constexpr double cap_widening = 1.0e-9;
// Half angles (rad) below this lie well inside 0..pi/2, where sin rises:
// there a larger chord means a larger distance, and a tile may be skipped.
constexpr double max_skip_half_angle = 1.5;

// The acceptance test of every full scan; a NaN distance fails it.
inline bool accepts(float d, float best) { return d >= 0.0f && d < best; }

inline void take(search_slot best, float d, int i, int j) {
  best.d = d;
  best.i = i;
  best.j = j;
}

struct unit_vector {
  double x, y, z;
};

// Position on the unit sphere, in double precision from the float angles.
unit_vector on_sphere(float lon, float lat) {
  const double lo = lon;
  const double la = lat;
  return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}

double chord(const unit_vector& a, double bx, double by, double bz) {
  const double dx = a.x - bx, dy = a.y - by, dz = a.z - bz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Positions for which the margins of nearest_index are proven.
bool in_proven_range(float lon, float lat) {
  return std::fabs(lon) <= nearest_index::max_abs_lon && std::fabs(lat) <= nearest_index::max_abs_lat;
}

}  // namespace

void scan_nearest(const search_grid& g, station_position p, search_slot best) {
  for (int i = 1; i <= g.ni(); ++i) {
    for (int j = 1; j <= g.nj(); ++j) {
      if (!g.is_candidate(i, j)) continue;
      const float d = distance(g.lon(i, j), g.lat(i, j), p.lon, p.lat);
      if (accepts(d, best.d)) take(best, d, i, j);
    }
  }
}

void scan_window(const search_grid& g, station_position p, int i0, int j0, float d_prev, search_slot best) {
  const int i_first = std::max(i0 - window_half_width, 1), i_last = std::min(i0 + window_half_width, g.ni());
  const int j_first = std::max(j0 - window_half_width, 1), j_last = std::min(j0 + window_half_width, g.nj());
  for (int i = i_first; i <= i_last; ++i) {
    for (int j = j_first; j <= j_last; ++j) {
      if (!g.is_candidate(i, j)) continue;
      const float d = distance(g.lon(i, j), g.lat(i, j), p.lon, p.lat);
      // Neighbour n-1's own pixel is excluded by position only; any other
      // pixel at its distance may follow it.
      if (d >= d_prev && d < best.d && !(i == i0 && j == j0)) take(best, d, i, j);
    }
  }
}

nearest_index::nearest_index(const search_grid& g)
    : ni_(g.ni()), nj_(g.nj()), nti_((g.ni() + tile_size - 1) / tile_size), ntj_((g.nj() + tile_size - 1) / tile_size) {
  segment_begin_.reserve(static_cast<std::size_t>(ni_) * ntj_ + 1);
  for (int i = 1; i <= ni_; ++i) {
    for (int tj = 0; tj < ntj_; ++tj) {
      segment_begin_.push_back(static_cast<std::uint32_t>(cands_.size()));
      const int j_last = std::min((tj + 1) * tile_size, nj_);
      for (int j = tj * tile_size + 1; j <= j_last; ++j) {
        if (g.is_candidate(i, j)) cands_.push_back({g.lon(i, j), g.lat(i, j), cosf(g.lat(i, j)), i, j});
      }
    }
  }
  segment_begin_.push_back(static_cast<std::uint32_t>(cands_.size()));

  // Caps: centre at the normalised mean of the tile's pixels, radius the
  // largest chord from it, widened by far more than its rounding.
  tiles_.assign(static_cast<std::size_t>(nti_) * ntj_, tile{});
  std::vector<unit_vector> v;
  for (int ti = 0; ti < nti_; ++ti) {
    for (int tj = 0; tj < ntj_; ++tj) {
      tile& t = tiles_[static_cast<std::size_t>(ti) * ntj_ + tj];
      v.clear();
      const int i_last = std::min((ti + 1) * tile_size, ni_);
      for (int i = ti * tile_size + 1; i <= i_last; ++i) {
        for (std::uint32_t k = segment_begin_[segment(i, tj)]; k < segment_begin_[segment(i, tj) + 1]; ++k) {
          t.has_candidates = true;
          if (in_proven_range(cands_[k].lon, cands_[k].lat))
            v.push_back(on_sphere(cands_[k].lon, cands_[k].lat));
          else
            t.provable = false;
        }
      }
      if (v.empty()) {
        t.provable = false;
        continue;
      }
      double sx = 0, sy = 0, sz = 0;
      for (const auto& u : v) sx += u.x, sy += u.y, sz += u.z;
      const double norm = std::sqrt(sx * sx + sy * sy + sz * sz);
      if (norm > min_centre_norm) {
        t.cx = sx / norm, t.cy = sy / norm, t.cz = sz / norm;
      } else {
        t.cx = v.front().x, t.cy = v.front().y, t.cz = v.front().z;
      }
      double r = 0;
      for (const auto& u : v) r = std::max(r, chord(u, t.cx, t.cy, t.cz));
      t.radius = r * (1.0 + cap_widening) + cap_widening;
    }
  }
}

void nearest_index::scan_all(const candidate* first, const candidate* last, station_position p, float c2,
                             search_slot best) const {
  for (const candidate* c = first; c != last; ++c) {
    const float d = distance_with_cosines(c->lon, c->lat, c->cos_lat, p.lon, p.lat, c2);
    if (accepts(d, best.d)) take(best, d, c->i, c->j);
  }
}

void nearest_index::find(station_position p, search_slot best) const {
  const float c2 = cosf(p.lat);
  const candidate* base = cands_.data();
  if (!in_proven_range(p.lon, p.lat) || std::isnan(best.d)) {
    scan_all(base, base + cands_.size(), p, c2, best);
    return;
  }

  // Chord from the station to the nearest point of each tile's cap.
  const unit_vector s = on_sphere(p.lon, p.lat);
  std::vector<double> lower(tiles_.size(), 0.0);
  std::size_t nearest_tile = tiles_.size();
  for (std::size_t k = 0; k < tiles_.size(); ++k) {
    const tile& t = tiles_[k];
    if (!t.has_candidates || !t.provable) continue;
    lower[k] = chord(s, t.cx, t.cy, t.cz) - t.radius;
    if (nearest_tile == tiles_.size() || lower[k] < lower[nearest_tile]) nearest_tile = k;
  }

  // U: the start distance, or the smallest accepted distance in the
  // nearest tile. The final distance is at most U.
  float bound = best.d;
  if (nearest_tile < tiles_.size()) {
    int bi = 0, bj = 0;
    const int ti = static_cast<int>(nearest_tile) / ntj_, tj = static_cast<int>(nearest_tile) % ntj_;
    const int i_last = std::min((ti + 1) * tile_size, ni_);
    for (int i = ti * tile_size + 1; i <= i_last; ++i)
      scan_all(base + segment_begin_[segment(i, tj)], base + segment_begin_[segment(i, tj) + 1], p, c2,
               {bound, bi, bj});
  }

  // A tile whose every pixel lies farther than `need` in double precision
  // has every single-precision distance above U: it cannot hold the result.
  const double need = (static_cast<double>(bound) + abs_margin_km) / (1.0 - rel_margin);
  const double half_angle = need / (2.0 * static_cast<double>(earth_radius_km));
  const bool can_skip = half_angle < max_skip_half_angle;
  const double chord_needed = can_skip ? 2.0 * std::sin(half_angle) : 0.0;

  std::vector<char> visit(static_cast<std::size_t>(ntj_));
  for (int ti = 0; ti < nti_; ++ti) {
    bool any = false;
    for (int tj = 0; tj < ntj_; ++tj) {
      const std::size_t k = static_cast<std::size_t>(ti) * ntj_ + tj;
      const tile& t = tiles_[k];
      visit[tj] = t.has_candidates && !(can_skip && t.provable && lower[k] > chord_needed);
      any = any || visit[tj];
    }
    if (!any) continue;
    const int i_last = std::min((ti + 1) * tile_size, ni_);
    for (int i = ti * tile_size + 1; i <= i_last; ++i) {
      for (int tj = 0; tj < ntj_; ++tj) {
        if (!visit[tj]) continue;
        scan_all(base + segment_begin_[segment(i, tj)], base + segment_begin_[segment(i, tj) + 1], p, c2, best);
      }
    }
  }
}

nearest_search::nearest_search(const search_grid& g, search_path path) : grid_(g) {
  if (path == search_path::fast) index_.emplace(g);
}

void nearest_search::find(station_position p, search_slot best) const {
  if (index_)
    index_->find(p, best);
  else
    scan_nearest(grid_, p, best);
}

}  // namespace obsmatch
