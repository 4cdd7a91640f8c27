// The run's last phase, print_report: the statistics report on standard
// output, a block for the stations and a block for the pixel means of the
// selected pixels.
#include <cmath>
#include <string>
#include <vector>

#include "freeform_record.hpp"
#include "phases.hpp"
#include "stats_kernels.hpp"

namespace obsmatch {

namespace {

const std::string dashed_rule(67, '-');

}  // namespace

void print_report(const obsmatch_tables& t) {
  namespace k = kernels;
  const station_table& st = t.st;
  const stat_grid& sg = t.sg;
  const std::string_view model = t.mf.fnammsk.trimmed();

  // Stations 1..nb_aws. The correlation and the RMSE are those of the
  // kernels: cov / (std(obs) * std(mod)), and the root of the summed squared
  // differences divided once by the count.
  const int n = st.nb_aws;
  const auto& obs = st.a_obs.all();
  const auto& mod = st.a_mod.all();
  std::vector<float> abs_obs(obs.size());
  for (std::size_t s = 0; s < obs.size(); ++s) abs_obs[s] = std::fabs(obs[s]);

  write_record(freeform_record() << dashed_rule);
  write_record(freeform_record() << "nb obs      " << n);
  write_record(freeform_record() << "nb obs  outside y    " << st.nb_outside);
  write_record(freeform_record() << "model:       " << model);
  {
    const float mean_mod = k::ave(mod, n);
    const float mean_obs = k::ave(obs, n);
    write_record(freeform_record() << "Bias:        " << mean_mod - mean_obs << "/" << mean_obs);
  }
  write_record(freeform_record() << "Correlation: " << k::corr(obs, mod, n));
  write_record(freeform_record() << "RMSE:        " << k::rmse(obs, mod, n) << "/" << k::std(obs, n));
  write_record(freeform_record() << "abs(AVE):    " << k::ave(abs_obs, n));
  write_record(freeform_record() << "std(mod):    " << k::std(mod, n) << "vs std(obs) :" << k::std(obs, n));
  write_record(freeform_record() << dashed_rule);

  // Selected pixels. Correlation and RMSE as above, over the pixel means.
  field_2d abs_pixel_obs = sg.s_obs;
  for (float& v : abs_pixel_obs.span()) v = std::fabs(v);

  write_record(freeform_record() << dashed_rule);
  write_record(freeform_record() << "nb pix:       " << t.npix);
  {
    const float mean_mod = k::pave(sg.s_mod, sg);
    const float mean_obs = k::pave(sg.s_obs, sg);
    write_record(freeform_record() << "Bias:         " << mean_mod - mean_obs << "/" << mean_obs);
  }
  write_record(freeform_record() << "model:        " << model);
  write_record(freeform_record() << "Correlation:  " << k::pcorr(sg.s_mod, sg.s_obs, sg));
  write_record(freeform_record() << "RMSE:         " << k::prmse(sg.s_mod, sg.s_obs, sg) << "/" << k::pstd(sg.s_obs, sg));
  write_record(freeform_record() << "abs(AVE):     " << k::pave(abs_pixel_obs, sg));
  write_record(freeform_record() << "std(mod):     " << k::pstd(sg.s_mod, sg) << "vs std(obs) :" << k::pstd(sg.s_obs, sg));
  write_record(freeform_record() << dashed_rule);
}

}  // namespace obsmatch
