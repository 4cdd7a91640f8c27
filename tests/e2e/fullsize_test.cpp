// End to end on the generator's default, full-size inputs: obsmatch runs
// once (the memory of run_memory.hpp), with both operator pauses confirmed,
// and every test reads what that run left. The record counts are held
// against the generator's manifest and against each other; a few stations
// are worked out anew from the inputs (reference_model.hpp).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <set>

#include "e2e_run.hpp"
#include "output_layouts.hpp"
#include "reference_model.hpp"

namespace {

using namespace e2e;

// Rounding to 3 decimals moves a written value by at most this much.
constexpr double half_of_3_decimals = 0.0005;
// A pixel whose distance lies this close to a rival's could go either way
// in the program's single precision (its positions are good to a metre).
constexpr double clear_margin_km = 0.01;

// Columns of the records read, by the program's layouts.
using field = fixed_columns;
namespace layout = obsmatch::layout;
constexpr field dat2_number = columns_of(layout::pair_list, "number");
constexpr field dat2_obs = columns_of(layout::pair_list, "obs");
constexpr field dat2_mod = columns_of(layout::pair_list, "mod");

constexpr field bin_number = columns_of(layout::station_bin, "number");
constexpr field bin_obs = columns_of(layout::station_bin, "obs");
constexpr field bin_mod = columns_of(layout::station_bin, "mod");

constexpr field dat3_number = columns_of(layout::pixel_list, "number");
constexpr field dat3_r = columns_of(layout::pixel_list, "r");
constexpr field dat3_c = columns_of(layout::pixel_list, "c");
constexpr field dat3_obs = columns_of(layout::pixel_list, "obs");
constexpr field dat3_mod = columns_of(layout::pixel_list, "mod");
constexpr field dat3_count = columns_of(layout::pixel_list, "count");
constexpr field dat3_lon = columns_of(layout::pixel_list, "lon");
constexpr field dat3_lat = columns_of(layout::pixel_list, "lat");

constexpr field qalbias_bias = columns_of(layout::bias_pairs, "bias");
constexpr field qalbias_count = columns_of(layout::bias_pairs, "count");

constexpr field pixbin_number = columns_of(layout::pixel_bin, "number");

constexpr field grid_value = columns_of(layout::grid_value, "value");

constexpr field line_number = columns_of(layout::progress_line, "station");
constexpr field line_name = columns_of(layout::progress_line, "name");
constexpr field line_one = columns_of(layout::progress_line, "neighbour");
constexpr field line_i_pix = columns_of(layout::progress_line, "i_pix");
constexpr field line_j_pix = columns_of(layout::progress_line, "j_pix");
constexpr field line_ndays = columns_of(layout::progress_line, "ndays");
constexpr field line_d_pix = columns_of(layout::progress_line, "d_pix");
constexpr field line_sh = columns_of(layout::progress_line, "sh");

double num(const std::string& line, field f) { return column_number(line, f.first, f.last); }
std::string text(const std::string& line, field f) { return column_text(line, f.first, f.last); }

double mean(const std::vector<double>& v) {
  return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// The stations worked out anew, with the model's values at their four
// neighbours and their statistics pixel.
struct recomputed_station {
  std::size_t number = 0;  // position in the station files, from 1
  station_record record;
  std::array<grid_pixel, 4> neighbours;
  std::optional<grid_pixel> stat_pixel;  // none when not clear
  double mod = 0.0;                      // the model value expected in .dat2
  double scale = 0.0;                    // the same weighting of the daily values' magnitudes
  int days = 0;                          // days summed at each neighbour
};

// A kind of period worth checking: the first station of each kind whose
// pixels are clear is recomputed, a different station for each kind.
struct period_kind {
  const char* what;
  std::function<bool(const station_record&)> holds;
};

bool crosses_a_leap_day(const station_record& s) {
  const period p = station_period(s);
  for (int y = p.yr1; y <= p.yr2; ++y)
    if (calendar_days(y, 2) == 29 && (y > p.yr1 || p.mm1 <= 2) && (y < p.yr2 || p.mm2 >= 2)) return true;
  return false;
}

const std::vector<period_kind>& period_kinds() {
  static const std::vector<period_kind> kinds = {
      {"one calendar year", [](const station_record& s) { return s.yr1 == s.yr2; }},
      {"several years over a 29 February",
       [](const station_record& s) { return s.yr1 < s.yr2 && crosses_a_leap_day(s); }},
      {"ending in February", [](const station_record& s) { return s.mm2 == 2; }},
      {"ending in a month of 30 days",
       [](const station_record& s) { return s.mm2 == 4 || s.mm2 == 6 || s.mm2 == 9 || s.mm2 == 11; }},
      {"negative start month", [](const station_record& s) { return s.mm1 < 0; }},
      {"negative end month", [](const station_record& s) { return s.mm2 < 0; }},
      {"starting in 1987", [](const station_record& s) { return s.yr1 == 1987; }},
      {"ending in 2015", [](const station_record& s) { return s.yr2 == 2015; }},
  };
  return kinds;
}

class FullSize : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    run_ = new suite_run();
    run_->start("FullSize", {}, "\n\n");
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  void SetUp() override {
    if (!run_->skipped.empty()) GTEST_SKIP() << run_->skipped;
    if (!run_->failure.empty()) GTEST_FAIL() << run_->failure;
    ASSERT_EQ(run_->run.result.status, 0) << run_->run.result.err;
  }

  static std::vector<std::string> lines(const std::string& name) { return read_lines(run_->file(name)); }
  static long long selected() { return run_->inputs.at("nb_aws_after_selection"); }
  // Worked out once for the tests below.
  static const std::vector<recomputed_station>& recomputed() {
    static const std::vector<recomputed_station> stations = recompute();
    return stations;
  }

  // The records of data.csv by position in the station files, matched by
  // name (names of the generated table are unique; a name that is not is
  // left out).
  static const std::map<std::size_t, station_record>& matched_records() {
    static const std::map<std::size_t, station_record> matched = [] {
      std::map<std::string, std::vector<station_record>> by_name;
      for (const station_record& s : read_station_table(run_->file("data.csv")))
        by_name[trim(s.name.substr(0, 40))].push_back(s);
      std::map<std::size_t, station_record> m;
      const std::vector<std::string> names = lines("QALdata_h.dat1");
      for (std::size_t k = 0; k < names.size(); ++k) {
        const auto it = by_name.find(trim(names[k]));
        if (it != by_name.end() && it->second.size() == 1) m[k + 1] = it->second[0];
      }
      return m;
    }();
    return matched;
  }

  static std::vector<recomputed_station> recompute() {
    const search_grid model = model_search_grid(run_->file("HIRcst_AN11km_498x386.cdf"));
    const search_grid stat = stat_search_grid(run_->file("Tavrek_mask.nc"));
    std::vector<recomputed_station> chosen;
    std::set<std::size_t> taken;
    for (const period_kind& kind : period_kinds()) {
      for (const auto& [number, record] : matched_records()) {
        if (!kind.holds(record) || taken.contains(number)) continue;
        const double lon = radians(record.lon), lat = radians(record.lat);
        const auto neighbours = model.four_neighbours(lon, lat, clear_margin_km);
        if (!neighbours) continue;
        recomputed_station s;
        s.number = number;
        s.record = record;
        s.neighbours = *neighbours;
        s.stat_pixel = stat.nearest(lon, lat, clear_margin_km);
        chosen.push_back(s);
        taken.insert(number);
        break;
      }
    }
    std::vector<grid_pixel> pixels;
    for (const recomputed_station& s : chosen) pixels.insert(pixels.end(), s.neighbours.begin(), s.neighbours.end());
    const std::vector<std::vector<double>> monthly = monthly_smb_at(run_->file("HIR011_SMB.nc"), pixels);
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      recomputed_station& s = chosen[k];
      std::array<double, 4> values{}, scales{};
      for (std::size_t n = 0; n < 4; ++n)
        values[n] = period_value(monthly[4 * k + n], station_period(s.record), &scales[n], &s.days);
      s.mod = inverse_distance_mean(s.neighbours, values);
      s.scale = inverse_distance_mean(s.neighbours, scales);
    }
    return chosen;
  }

  static suite_run* run_;
};

suite_run* FullSize::run_ = nullptr;

TEST_F(FullSize, RunEndsNormallyWithNothingOnStandardError) {
  EXPECT_EQ(run_->run.result.status, 0);
  EXPECT_EQ(run_->run.result.err, "");
  EXPECT_EQ(run_->layout.problem, "");
  ASSERT_GT(selected(), 1000) << "the default inputs should leave thousands of stations";
}

TEST_F(FullSize, StationFilesHoldEveryStationOnceAndBinsSplitThem) {
  const auto n = static_cast<std::size_t>(selected());
  for (const std::string& name : station_files) EXPECT_EQ(lines(name).size(), n) << name;
  const std::vector<std::string> dat2 = lines("QALdata_h.dat2");
  for (std::size_t k = 0; k < dat2.size(); ++k)
    ASSERT_EQ(num(dat2[k], dat2_number), static_cast<double>(k + 1)) << dat2[k];

  // Each station is in exactly one bin file, with the values of .dat2;
  // only a station whose elevation is not a number would be in none.
  std::vector<int> seen(n + 1, 0);
  for (const std::string& name : station_bin_files) {
    for (const std::string& line : lines(name)) {
      const double i = num(line, bin_number);
      ASSERT_TRUE(i >= 1 && i <= static_cast<double>(n)) << name << ": " << line;
      const std::string& pair = dat2[static_cast<std::size_t>(i) - 1];
      EXPECT_EQ(text(line, bin_obs), text(pair, dat2_obs)) << name << ": " << line;
      EXPECT_EQ(text(line, bin_mod), text(pair, dat2_mod)) << name << ": " << line;
      ++seen[static_cast<std::size_t>(i)];
    }
  }
  for (std::size_t i = 1; i <= n; ++i) {
    if (seen[i] == 0 && i <= run_->layout.stations.size() && text(run_->layout.stations[i - 1], line_sh) == "NaN")
      continue;
    EXPECT_EQ(seen[i], 1) << "station " << i << " in the station bin files";
  }
}

TEST_F(FullSize, PixelFilesHoldOneRecordPerPixelWithStations) {
  const std::vector<std::string> dat3 = lines("QALdata_h.dat3");
  const std::vector<std::string> qalbias = lines("QALbias_h2.dat");
  const std::vector<double> row12 = report_numbers(run_->layout, 12, "nb pix:       ");
  ASSERT_EQ(row12.size(), 1u);
  const auto npix = static_cast<std::size_t>(row12[0]);
  EXPECT_EQ(run_->layout.npix_record, std::vector<double>{row12[0]});
  EXPECT_EQ(dat3.size(), npix);
  EXPECT_EQ(qalbias.size(), npix);
  ASSERT_GT(npix, 0u);

  // Numbered in order, scanned by r then c, holding all the stations.
  double stations = 0.0;
  std::pair<double, double> previous{0, 0};
  for (std::size_t k = 0; k < dat3.size(); ++k) {
    ASSERT_EQ(num(dat3[k], dat3_number), static_cast<double>(k + 1)) << dat3[k];
    const std::pair<double, double> rc{num(dat3[k], dat3_r), num(dat3[k], dat3_c)};
    EXPECT_LT(previous, rc) << dat3[k];
    previous = rc;
    EXPECT_GE(num(dat3[k], dat3_count), 1.0) << dat3[k];
    stations += num(dat3[k], dat3_count);
  }
  EXPECT_EQ(stations, static_cast<double>(selected()));

  // The bin files take pixels of the pixel file, each at most once.
  std::set<double> binned;
  for (const std::string& name : pixel_bin_files) {
    for (const std::string& line : lines(name)) {
      const double k = num(line, pixbin_number);
      EXPECT_TRUE(k >= 1 && k <= static_cast<double>(npix)) << name << ": " << line;
      EXPECT_TRUE(binned.insert(k).second) << "pixel " << k << " binned twice";
    }
  }
  EXPECT_LE(binned.size(), npix);

  // The gridded files, in storage order (r fastest), agree with the pixel
  // records and hold 0.00 wherever no station is.
  const std::vector<std::string> bias = lines("bias_h.dat");
  const std::vector<std::string> nobs = lines("nbobs_h.dat");
  ASSERT_EQ(bias.size(), static_cast<std::size_t>(stat_ni * stat_nj));
  ASSERT_EQ(nobs.size(), static_cast<std::size_t>(stat_ni * stat_nj));
  double nobs_sum = 0.0;
  for (const std::string& line : nobs) nobs_sum += num(line, grid_value);
  EXPECT_EQ(nobs_sum, static_cast<double>(selected()));
  std::vector<bool> has_station(bias.size(), false);
  for (std::size_t k = 0; k < dat3.size(); ++k) {
    const auto at = static_cast<std::size_t>(num(dat3[k], dat3_r) - 1 + stat_ni * (num(dat3[k], dat3_c) - 1));
    ASSERT_LT(at, bias.size()) << dat3[k];
    has_station[at] = true;
    EXPECT_EQ(num(nobs[at], grid_value), num(dat3[k], dat3_count)) << dat3[k];
    EXPECT_EQ(num(qalbias[k], qalbias_count), num(dat3[k], dat3_count)) << qalbias[k];
    EXPECT_NEAR(num(bias[at], grid_value), num(qalbias[k], qalbias_bias), 0.005 + half_of_3_decimals) << qalbias[k];
  }
  for (std::size_t at = 0; at < bias.size(); ++at) {
    if (has_station[at]) continue;
    EXPECT_EQ(bias[at], "    0.00") << "bias record " << at + 1;
    EXPECT_EQ(nobs[at], "    0.00") << "count record " << at + 1;
  }
}

TEST_F(FullSize, RunLogHoldsTheCountsAfterReadingSelectionAndAggregation) {
  const std::vector<std::string> log = lines(run_log);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].starts_with(" nbr obs apres lecture :")) << log[0];
  EXPECT_EQ(record_numbers(log[0]), (std::vector<double>{static_cast<double>(run_->inputs.at("nb_aws")), 7136}));
  EXPECT_TRUE(log[1].starts_with(" nb_aws apres selec")) << log[1];
  EXPECT_EQ(record_numbers(log[1]), std::vector<double>{static_cast<double>(selected())});
  EXPECT_TRUE(log[2].starts_with(" nb pix vs obs")) << log[2];
  EXPECT_EQ(record_numbers(log[2]), std::vector<double>{static_cast<double>(lines("QALdata_h.dat3").size())});
}

TEST_F(FullSize, StandardOutputHoldsTheMonthlyRecordsAndOneLinePerStation) {
  expect_monthly_records(run_->layout.monthly);
  const std::vector<std::string> names = lines("QALdata_h.dat1");
  const std::vector<std::string>& stations = run_->layout.stations;
  ASSERT_EQ(stations.size(), static_cast<std::size_t>(selected()));
  ASSERT_EQ(names.size(), stations.size());
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const std::string& line = stations[k];
    ASSERT_EQ(num(line, line_number), static_cast<double>(k + 1)) << line;
    EXPECT_EQ(text(line, line_name), trim(names[k]).substr(0, 20)) << line;
    EXPECT_EQ(num(line, line_one), 1.0) << line;
    EXPECT_GT(num(line, line_ndays), 0.0) << line;
  }
}

TEST_F(FullSize, ObservedValuesAreTheTableValuesInMetres) {
  const std::vector<std::string> dat2 = lines("QALdata_h.dat2");
  ASSERT_GT(matched_records().size(), dat2.size() * 9 / 10) << "most station names should be found in data.csv";
  for (const auto& [number, record] : matched_records())
    EXPECT_NEAR(num(dat2[number - 1], dat2_obs), record.obs / 1000.0, half_of_3_decimals + 1e-9)
        << dat2[number - 1] << " vs " << record.name << " " << record.obs;
}

TEST_F(FullSize, ModelValuesAreThePeriodSumsWeightedByInverseDistance) {
  const std::vector<recomputed_station>& stations = recomputed();
  ASSERT_EQ(stations.size(), period_kinds().size()) << "a kind of period without a station whose pixels are clear";
  const std::vector<std::string> dat2 = lines("QALdata_h.dat2");
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const recomputed_station& s = stations[k];
    SCOPED_TRACE(std::string(period_kinds()[k].what) + ": station " + std::to_string(s.number) + " " + s.record.name);
    const std::string& pair = dat2[s.number - 1];
    const std::string& line = run_->layout.stations.at(s.number - 1);
    EXPECT_EQ(num(line, line_i_pix), s.neighbours[0].i) << line;
    EXPECT_EQ(num(line, line_j_pix), s.neighbours[0].j) << line;
    EXPECT_NEAR(num(line, line_d_pix), s.neighbours[0].d_km, 0.005 + 0.001) << line;
    EXPECT_EQ(num(line, line_ndays), s.days) << line;
    // The program sums up to 29 x 366 single-precision values: its sum is
    // good to about 1e-3 of the sum of their magnitudes at worst.
    EXPECT_NEAR(num(pair, dat2_mod), s.mod, half_of_3_decimals + 1e-3 * s.scale + 1e-6) << pair;
  }
}

TEST_F(FullSize, PixelMeansAreTheMeansOfTheirStations) {
  const std::vector<std::string> dat2 = lines("QALdata_h.dat2");
  const std::vector<std::string> dat3 = lines("QALdata_h.dat3");
  // Weighted by the station counts, the pixel means give the station means.
  std::vector<double> obs, mod;
  for (const std::string& line : dat2) {
    obs.push_back(num(line, dat2_obs));
    mod.push_back(num(line, dat2_mod));
  }
  double count = 0.0, obs_sum = 0.0, mod_sum = 0.0;
  for (const std::string& line : dat3) {
    count += num(line, dat3_count);
    obs_sum += num(line, dat3_count) * num(line, dat3_obs);
    mod_sum += num(line, dat3_count) * num(line, dat3_mod);
  }
  EXPECT_NEAR(obs_sum / count, mean(obs), 2 * half_of_3_decimals);
  EXPECT_NEAR(mod_sum / count, mean(mod), 2 * half_of_3_decimals);

  // A pixel of a single station holds that station's values, at the
  // pixel's own position.
  std::map<std::pair<int, int>, std::string> by_pixel;
  for (const std::string& line : dat3)
    by_pixel[{static_cast<int>(num(line, dat3_r)), static_cast<int>(num(line, dat3_c))}] = line;
  const std::vector<float> lon = read_float_variable(run_->file("Tavrek_mask.nc"), "LON");
  const std::vector<float> lat = read_float_variable(run_->file("Tavrek_mask.nc"), "LAT");
  int single = 0;
  for (const recomputed_station& s : recomputed()) {
    if (!s.stat_pixel) continue;
    const auto it = by_pixel.find({s.stat_pixel->i, s.stat_pixel->j});
    ASSERT_NE(it, by_pixel.end()) << "no pixel record for station " << s.number << " at " << s.stat_pixel->i << ", "
                                  << s.stat_pixel->j;
    const std::string& line = it->second;
    if (num(line, dat3_count) != 1.0) continue;
    ++single;
    const std::string& pair = dat2[s.number - 1];
    EXPECT_EQ(text(line, dat3_obs), text(pair, dat2_obs)) << line << " vs " << pair;
    EXPECT_EQ(text(line, dat3_mod), text(pair, dat2_mod)) << line << " vs " << pair;
    const auto at = static_cast<std::size_t>(s.stat_pixel->i - 1 + stat_ni * (s.stat_pixel->j - 1));
    EXPECT_NEAR(num(line, dat3_lon), radians(lon[at]), half_of_3_decimals + 1e-6) << line;
    EXPECT_NEAR(num(line, dat3_lat), radians(lat[at]), half_of_3_decimals + 1e-6) << line;
  }
  EXPECT_GE(single, 1) << "no recomputed station alone in its pixel";
}

TEST_F(FullSize, ReportAgreesWithTheStationAndPixelFiles) {
  std::vector<double> obs, mod, sq;
  for (const std::string& line : lines("QALdata_h.dat2")) {
    obs.push_back(num(line, dat2_obs));
    mod.push_back(num(line, dat2_mod));
    sq.push_back(std::pow(obs.back() - mod.back(), 2));
  }
  std::vector<double> pixel_bias;
  for (const std::string& line : lines("QALdata_h.dat3"))
    pixel_bias.push_back(num(line, dat3_mod) - num(line, dat3_obs));

  // Means of values rounded to 3 decimals, differences of two such means.
  const double one_mean = half_of_3_decimals + 1e-5, two_means = 2 * half_of_3_decimals + 1e-5;
  const auto row2 = report_numbers(run_->layout, 2, "nb obs      ");
  EXPECT_EQ(row2, std::vector<double>{static_cast<double>(obs.size())});
  const auto row5 = report_numbers(run_->layout, 5, "Bias:        ");
  ASSERT_EQ(row5.size(), 2u);
  EXPECT_NEAR(row5[0], mean(mod) - mean(obs), two_means);
  EXPECT_NEAR(row5[1], mean(obs), one_mean);
  const auto row7 = report_numbers(run_->layout, 7, "RMSE:        ");
  ASSERT_EQ(row7.size(), 2u);
  EXPECT_NEAR(row7[0], std::sqrt(mean(sq)), two_means);
  const auto row13 = report_numbers(run_->layout, 13, "Bias:         ");
  ASSERT_EQ(row13.size(), 2u);
  // Every pixel with a station is selected: its station's search took it
  // for its "GLM" of at least 1.
  EXPECT_NEAR(row13[0], mean(pixel_bias), two_means);
}

}  // namespace
