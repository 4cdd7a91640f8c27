// The phase after the station files, write_pixel_files: the pixel means,
// the pixel file, the bias-pair file, the pixel elevation-bin files, the
// pixel count, the end of the run log and the gridded bias and count files.
#include <memory>

#include "elevation_bins.hpp"
#include "fixed_record.hpp"
#include "freeform_record.hpp"
#include "output_files.hpp"
#include "output_layouts.hpp"
#include "phases.hpp"
#include "stats_kernels.hpp"

namespace obsmatch {

namespace {

// One value per record, in storage order.
void write_grid_file(const std::string& name, const field_2d& f) {
  text_file file(name, text_file::disposition::replace);
  for (int c = 1; c <= f.nj(); ++c)
    for (int r = 1; r <= f.ni(); ++r) file.write_line(render_fixed<layout::grid_value>(f(r, c)));
  file.close();
}

}  // namespace

void write_pixel_files(obsmatch_tables& t) {
  stat_grid& sg = t.sg;
  const field_2d& s_flag = t.mf.s_flag;
  const padded_text& dom = t.mf.dom;

  text_file pixel_file(output_file_name(output_files::pixel_list, dom), text_file::disposition::replace);
  auto bias_pairs =
      std::make_unique<text_file>(output_file_name(output_files::bias_pairs, dom), text_file::disposition::replace);
  elevation_bin_files bins = create_bin_files(output_files::pixel_bins_prefix, dom);

  t.npix = 0;
  // The records follow r, then c: the second index runs fastest here.
  for (int r = 1; r <= sg.s_nobs.ni(); ++r) {
    for (int c = 1; c <= sg.s_nobs.nj(); ++c) {
      const float n = sg.s_nobs(r, c);
      if (!(n >= 1.0f)) continue;  // no station: written nowhere, keeps its zeros
      for (field_2d* f : {&sg.s_bias, &sg.s_mod, &sg.s_obs, &sg.s_sh}) (*f)(r, c) /= n;
      ++t.npix;

      pixel_file.write_line(render_fixed<layout::pixel_list>(t.npix, r, c, sg.s_obs(r, c), sg.s_mod(r, c), 1.0f, n,
                                                             sg.s_lon(r, c), sg.s_lat(r, c)));
      bias_pairs->write_line(
          render_fixed<layout::bias_pairs>(sg.s_bias(r, c), sg.s_obs(r, c), truncated_for_column(n),
                                           truncated_for_column(sg.s_x1[static_cast<std::size_t>(r - 1)]),
                                           truncated_for_column(sg.s_y1[static_cast<std::size_t>(c - 1)])));

      if (!kernels::is_selected(sg, r, c)) continue;
      if (const auto bin = bin_of(s_flag(r, c) > 0.0f, sg.s_sh(r, c)))
        file_of(bins, *bin).write_line(render_fixed<layout::pixel_bin>(t.npix, sg.s_obs(r, c), sg.s_mod(r, c), 1,
                                                                       truncated_for_column(n), sg.s_sh(r, c)));
    }
  }
  for (auto& f : bins) f->close();
  pixel_file.close();
  // The bias-pair file stays open until the process ends.
  t.files.to_the_end.push_back(std::move(bias_pairs));

  write_record(freeform_record() << t.npix);
  // This is the run log's last record: it is closed before the grids.
  if (t.files.run_log) {
    write_record(*t.files.run_log, freeform_record() << "nb pix vs obs" << t.npix);
    t.files.run_log->close();
    t.files.run_log.reset();
  }

  write_grid_file(output_file_name(output_files::bias_grid, dom), sg.s_bias);
  write_grid_file(output_file_name(output_files::count_grid, dom), sg.s_nobs);
}

}  // namespace obsmatch
