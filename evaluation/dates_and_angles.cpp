// The date and angle step after the station reader: each kept station's
// period as days of the year, its longitude brought into -180..180, then
// every position in radians.

#include "angles.hpp"
#include "calendar.hpp"
#include "phases.hpp"

namespace obsmatch {

void prepare_dates_and_angles(station_table& st) {
  st.nb_outside = 0;
  for (int i = 1; i <= st.nb_aws; ++i) {
    st.a_dj1(i) = conversion_date(st.a_yr1(i), st.a_mm1(i), st.a_dd1(i));
    st.a_dj2(i) = conversion_date(st.a_yr2(i), st.a_mm2(i), st.a_dd2(i));
    st.a_lon(i) = longitude_in_range(st.a_lon(i));
  }
  // Every slot, valid or not: later phases only read the valid ones.
  for (float& lon : st.a_lon.all()) lon = to_radians(lon);
  for (float& lat : st.a_lat.all()) lat = to_radians(lat);
}

}  // namespace obsmatch
