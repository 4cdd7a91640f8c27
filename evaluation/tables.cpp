/*
 * Sizes every table from its extents. Station fields take the station capacity, 2-D fields their
 * grid's ni x nj, and coordinate vectors one length each. Per-station values and coordinate
 * vectors start at zero, and names start as name_length NUL characters.
 */
#include "tables.hpp"

namespace obsmatch {

// Neighbour slots get T{} from neighbour_array, so four zero-filled slots per station for both int
// and float.
station_table::station_table(int capacity)
    : i_pix(capacity), j_pix(capacity), d_pix(capacity),
      a_obs(capacity, 0.0f), a_name(capacity, padded_text(name_length, std::string(name_length, '\0'))),
      a_lon(capacity, 0.0f), a_lat(capacity, 0.0f), a_sh(capacity, 0.0f),
      a_dj1(capacity, 0), a_dj2(capacity, 0), a_ndays(capacity, 0), a_yr1(capacity, 0), a_yr2(capacity, 0),
      a_mod(capacity, 0.0f), a_mm1(capacity, 0), a_mm2(capacity, 0), a_dd1(capacity, 0), a_dd2(capacity, 0),
      d_stat(capacity, 0.0f), i_stat(capacity, 0), j_stat(capacity, 0), shelf_flag(capacity, 0) {}

model_grid::model_grid(int ni, int nj)
    : m_lon(ni, nj), m_lat(ni, nj), m_sh(ni, nj), m_sol(ni, nj), m_ice(ni, nj), m_msk(ni, nj) {}

mask_grid::mask_grid(int ni, int nj)
    : m_glm_10km(ni, nj), m_lon_10km(ni, nj), m_lat_10km(ni, nj), m_glm2_10km(ni, nj), m_msk_10km(ni, nj) {}

// s_x1 takes the first extent and s_y1 the second; fnamstat keeps its default from the
// declaration.
stat_grid::stat_grid(int ni, int nj)
    : s_glm(ni, nj), s_lon(ni, nj), s_lat(ni, nj), s_sh(ni, nj), s_msk(ni, nj),
      s_x1(static_cast<std::size_t>(ni), 0.0f), s_y1(static_cast<std::size_t>(nj), 0.0f),
      s_nobs(ni, nj), s_bias(ni, nj), s_obs(ni, nj), s_mod(ni, nj) {}

// Bedmap2 grids are square, n x n, with one coordinate for each column and each row.
bedmap_grids::bedmap_grids(int n)
    : b_sh(n, n), b_mask(n, n), b_x(static_cast<std::size_t>(n), 0.0f), b_y(static_cast<std::size_t>(n), 0.0f) {}

main_fields::main_fields(const table_extents& e)
    : m_var1(e.model_ni, e.model_nj), s_flag(e.mask_ni, e.mask_nj),
      mx_tmp(static_cast<std::size_t>(e.model_ni), 0.0f), my_tmp(static_cast<std::size_t>(e.model_nj), 0.0f),
      xx(e.model_ni, e.model_nj), yy(e.model_ni, e.model_nj), a_xx(e.stations, 0.0f), a_yy(e.stations, 0.0f) {}

// The statistics grid shares the mask grid's extents, and rd takes the station capacity for its
// per-station numbers.
obsmatch_tables::obsmatch_tables(const table_extents& e)
    : extents(e), st(e.stations), mg(e.model_ni, e.model_nj), mk(e.mask_ni, e.mask_nj), sg(e.mask_ni, e.mask_nj),
      bm(e.bedmap_n), mf(e), rd(e.stations) {}

}  // namespace obsmatch
