// The phase after extrapol2, write_station_files: the name list, the pair
// list and the plotting journal, the per-pixel sums of the stations and the
// station elevation-bin files.
#include <utility>

#include "elevation_bins.hpp"
#include "fixed_record.hpp"
#include "output_files.hpp"
#include "output_layouts.hpp"
#include "phases.hpp"

namespace obsmatch {

namespace {

// Writes one record per station 1..nb_aws into a new file and closes it.
template <class Record>
void write_station_list(const std::string& name, int nb_aws, Record&& record) {
  text_file file(name, text_file::disposition::replace);
  for (int i = 1; i <= nb_aws; ++i) file.write_line(record(i));
  file.close();
}

}  // namespace

void write_station_files(obsmatch_tables& t) {
  const station_table& st = t.st;
  const main_fields& mf = t.mf;
  stat_grid& sg = t.sg;
  field_2d& s_flag = t.mf.s_flag;
  const int n = st.nb_aws;

  write_station_list(output_file_name(output_files::name_list, mf.dom), n, [&](int i) {
    return render_fixed<layout::name_list>(st.a_name(i).trimmed());
  });
  write_station_list(output_file_name(output_files::pair_list, mf.dom), n, [&](int i) {
    return render_fixed<layout::pair_list>(i, st.a_obs(i), st.a_mod(i), 1.0f);
  });
  // A label command of the plotting tool at the station's model-grid position.
  write_station_list(output_file_name(output_files::journal, mf.dom), n, [&](int i) {
    return render_fixed<layout::journal>(truncated_for_column(mf.a_xx(i)), truncated_for_column(mf.a_yy(i)), -1.0f,
                                         0.0f, 0.1f);
  });

  for (field_2d* f : {&sg.s_nobs, &sg.s_bias, &sg.s_mod, &sg.s_obs, &s_flag, &sg.s_sh}) f->fill(0.0f);

  elevation_bin_files bins = create_bin_files(output_files::station_bins_prefix, mf.dom);
  for (int i = 1; i <= n; ++i) {
    const int r = st.i_stat(i);
    const int c = st.j_stat(i);
    s_flag(r, c) += static_cast<float>(st.shelf_flag(i));
    sg.s_bias(r, c) = (sg.s_bias(r, c) + st.a_mod(i)) - st.a_obs(i);
    sg.s_nobs(r, c) += 1.0f;
    sg.s_mod(r, c) += st.a_mod(i);
    sg.s_obs(r, c) += st.a_obs(i);
    sg.s_sh(r, c) += st.a_sh(i);

    if (const auto bin = bin_of(st.shelf_flag(i) == 1, st.a_sh(i)))
      file_of(bins, *bin).write_line(render_fixed<layout::station_bin>(i, st.a_obs(i), st.a_mod(i), st.a_sh(i)));
  }
  // The bin files stay open until the process ends.
  for (auto& f : bins) t.files.to_the_end.push_back(std::move(f));
}

}  // namespace obsmatch
