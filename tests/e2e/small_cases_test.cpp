// End-to-end runs on small station tables (the grids are full size, as the
// generator always writes them): a table that the selection empties, the
// operator pauses without their confirmation, and the generator's predicted
// counts against the run log of runs that stop at the first pause.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

#include "e2e_run.hpp"

namespace {

using namespace e2e;

// Every station lies far out at sea: the reader keeps some, the 20 km
// selection none. The run still goes through every phase, the daily cube
// included (the memory of run_memory.hpp).
class NoStation : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    run_ = new suite_run();
    run_->start("NoStation", {"--stations", "20", "--offshore"}, "\n\n");
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  void SetUp() override {
    if (!run_->skipped.empty()) GTEST_SKIP() << run_->skipped;
    if (!run_->failure.empty()) GTEST_FAIL() << run_->failure;
  }
  static suite_run* run_;
};

suite_run* NoStation::run_ = nullptr;

TEST_F(NoStation, RunEndsNormallyAfterTheSelectionHasDroppedEveryStation) {
  ASSERT_EQ(run_->inputs.at("nb_aws_after_selection"), 0) << "the inputs must leave no station";
  EXPECT_GT(run_->inputs.at("nb_aws"), 0) << "the reader should keep some stations for the selection to drop";
  EXPECT_EQ(run_->run.result.status, 0) << run_->run.result.err;
  EXPECT_EQ(run_->run.result.err, "");
  EXPECT_EQ(run_->layout.problem, "");
}

TEST_F(NoStation, ReportShowsTheValuesOfNoStationAndNoPixel) {
  const double nan = std::nan("");
  struct row_case {
    int row;
    std::string label;
    std::vector<double> numbers;
  };
  const std::vector<row_case> rows = {
      {2, "nb obs      ", {0}},
      {3, "nb obs  outside y    ", {0}},
      {4, "model:       HIRcst_AN11km_498x386.cdf", {}},
      {5, "Bias:        ", {0, 0}},
      {6, "Correlation: ", {0}},
      {7, "RMSE:        ", {nan, 1.0e-6}},
      {8, "abs(AVE):    ", {0}},
      {9, "std(mod):    ", {1.0e-6, 1.0e-6}},
      {12, "nb pix:       ", {0}},
      {13, "Bias:         ", {nan, nan}},
      {14, "model:        HIRcst_AN11km_498x386.cdf", {}},
      {15, "Correlation:  ", {nan}},
      {16, "RMSE:         ", {nan, nan}},
      {17, "abs(AVE):     ", {nan}},
      {18, "std(mod):     ", {nan, nan}},
  };
  for (const row_case& c : rows) {
    const std::vector<double> got = report_numbers(run_->layout, c.row, c.label);
    ASSERT_EQ(got.size(), c.numbers.size()) << "report row " << c.row;
    for (std::size_t k = 0; k < got.size(); ++k) {
      if (std::isnan(c.numbers[k])) {
        EXPECT_TRUE(std::isnan(got[k])) << "report row " << c.row << " item " << k + 1 << ": " << got[k];
      } else {
        EXPECT_FLOAT_EQ(got[k], c.numbers[k]) << "report row " << c.row << " item " << k + 1;
      }
    }
  }
  ASSERT_EQ(run_->layout.report.size(), 19u);
  for (int rule : {1, 10, 11, 19})
    EXPECT_EQ(run_->layout.report[static_cast<std::size_t>(rule - 1)], " " + report_rule);
  // The undefined RMSE is written as a word, not as a number's digits.
  EXPECT_NE(run_->layout.report[6].find("NaN"), std::string::npos) << run_->layout.report[6];
}

TEST_F(NoStation, StationAndPixelFilesAreEmptyAndTheGridFilesHoldZeros) {
  std::vector<std::string> empty_files = station_files;
  for (const auto* group : {&station_bin_files, &pixel_files, &pixel_bin_files})
    empty_files.insert(empty_files.end(), group->begin(), group->end());
  for (const std::string& name : empty_files) {
    bool exists = false;
    EXPECT_TRUE(read_lines(run_->file(name), &exists).empty()) << name;
    EXPECT_TRUE(exists) << name << " was not created";
  }
  for (const std::string& name : grid_files) {
    const std::vector<std::string> lines = read_lines(run_->file(name));
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(stat_ni * stat_nj)) << name;
    std::size_t other = 0;
    for (const std::string& line : lines) other += line != "    0.00";
    EXPECT_EQ(other, 0u) << name << ": records other than \"    0.00\"";
  }
}

TEST_F(NoStation, RunLogAndStandardOutputCountNoStationAndNoPixel) {
  const std::vector<std::string> log = read_lines(run_->file(run_log));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].starts_with(" nbr obs apres lecture :")) << log[0];
  EXPECT_EQ(record_numbers(log[0]), (std::vector<double>{static_cast<double>(run_->inputs.at("nb_aws")), 7136}));
  EXPECT_TRUE(log[1].starts_with(" nb_aws apres selec")) << log[1];
  EXPECT_EQ(record_numbers(log[1]), std::vector<double>{0});
  EXPECT_TRUE(log[2].starts_with(" nb pix vs obs")) << log[2];
  EXPECT_EQ(record_numbers(log[2]), std::vector<double>{0});

  expect_monthly_records(run_->layout.monthly);
  EXPECT_TRUE(run_->layout.stations.empty()) << "a model-value line without a station: " << run_->layout.stations[0];
  EXPECT_EQ(run_->layout.npix_record, std::vector<double>{0});
}

// The two operator pauses: the run must wait for a line on standard input
// at each, and stop when the input ends instead.
class OperatorPauses : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new scratch_dir();
    const timed_run g = generate_inputs(dir_->path(), {"--stations", "50"}, inputs_);
    generated_ = g.result.status == 0;
    std::printf("[ e2e      ] OperatorPauses: make_inputs %.1f s\n", g.seconds);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!generated_) GTEST_FAIL() << "make_inputs failed";
  }
  static scratch_dir* dir_;
  static manifest inputs_;
  static bool generated_;
};

scratch_dir* OperatorPauses::dir_ = nullptr;
manifest OperatorPauses::inputs_;
bool OperatorPauses::generated_ = false;

TEST_F(OperatorPauses, InputThatEndsBeforeAConfirmationStopsTheRunThere) {
  E2E_REQUIRE_CUBE_MAPPING();
  struct pause_case {
    std::string input;
    bool reaches_second_pause;
  };
  for (const pause_case& c : {pause_case{"", false}, pause_case{"\n", true}}) {
    SCOPED_TRACE(c.reaches_second_pause ? "one line of input" : "no input");
    std::filesystem::remove(dir_->file(station_files[0]));
    const timed_run r = run_obsmatch(dir_->path(), c.input);
    std::printf("[ e2e      ] OperatorPauses: obsmatch %.1f s (status %d)\n", r.seconds, r.result.status);
    EXPECT_EQ(r.result.status, 1);
    EXPECT_NE(r.result.err.find("standard input"), std::string::npos) << "stderr: " << r.result.err;

    const std::vector<std::string> out = split_lines(r.result.out);
    bool first_pause = false, second_pause = false;
    std::size_t after_last_pause = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
      if (out[k] == " monthly") first_pause = true, after_last_pause = k + 1;
      if (out[k].starts_with(" HIR011_SMB.nc")) {
        second_pause = true, after_last_pause = k + 1;
        EXPECT_EQ(record_numbers(out[k]), (std::vector<double>{97, 1979, 1987})) << out[k];
      }
    }
    EXPECT_TRUE(first_pause);
    EXPECT_EQ(second_pause, c.reaches_second_pause);
    // Nothing of the monthly loop or later: no record of six numbers, and
    // the station files are not written.
    for (std::size_t k = after_last_pause; k < out.size(); ++k)
      EXPECT_LT(record_numbers(out[k]).size(), 6u) << "a record after the pause: " << out[k];
    EXPECT_FALSE(std::filesystem::exists(dir_->file(station_files[0])));
  }
}

// Standard output on a device that takes no byte: the run ends at the first
// flush with one message and the error number as status, instead of going
// on with its report lost. The message names obsmatch even when it was
// started under another name.
TEST_F(OperatorPauses, StandardOutputThatCannotBeWrittenEndsTheRunWithOneMessage) {
  struct stat device {};
  ASSERT_TRUE(stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode)) << "/dev/full is not the full device";
  const child_result r = run_in_child([&] {
    const int fd = open("/dev/full", O_WRONLY);
    if (fd < 0 || dup2(fd, 1) < 0 || chdir(dir_->path().c_str()) != 0) std::_Exit(126);
    execl(OBSMATCH_PATH, "renamed", static_cast<char*>(nullptr));
    std::_Exit(127);
  }, "\n\n");
  EXPECT_EQ(r.status, ENOSPC);
  EXPECT_EQ(r.err, "obsmatch: standard output: No space left on device\n");
}

// The generator predicts what the reader and the selection make of its
// station table by their own rules and searches (its manifest); the run
// writes both counts into its run log long before the daily cube. Without
// input the run ends at the first operator pause (status 1). The cube's
// 8.2 GB mapping comes just before that pause: where the machine cannot give
// it, the run ends there instead (ENOMEM). Either way the two counts are in
// the log, so this runs on any machine.
TEST(PredictedCounts, RunLogHoldsTheCountsOfTheGeneratorsManifest) {
  const std::vector<std::string> option_sets[] = {
      {},               // the default table: 6000 records
      {"--seed", "2"},  // another ice sheet and coast
  };
  for (const std::vector<std::string>& options : option_sets) {
    SCOPED_TRACE("make_inputs DIR " + testing::PrintToString(options));
    scratch_dir dir;
    manifest m;
    const timed_run g = generate_inputs(dir.path(), options, m);
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    const timed_run r = run_obsmatch(dir.path(), "");
    std::printf("[ e2e      ] PredictedCounts: make_inputs %.1f s, obsmatch %.1f s (status %d)\n", g.seconds, r.seconds,
                r.result.status);
    const bool at_the_pause = r.result.status == 1 && r.result.err == pause_ended;
    const bool at_the_cube =
        r.result.status == ENOMEM && r.result.err.starts_with("obsmatch: cannot allocate the daily cube m_smb_y");
    EXPECT_TRUE(at_the_pause || at_the_cube) << "status " << r.result.status << ", stderr: " << r.result.err;

    // Both counts vary: the reader and the selection each drop stations.
    EXPECT_GT(m.at("records_written"), m.at("nb_aws"));
    EXPECT_GT(m.at("nb_aws"), m.at("nb_aws_after_selection"));
    EXPECT_GT(m.at("nb_aws_after_selection"), 0);

    const std::vector<std::string> log = read_lines(dir.file(run_log));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].starts_with(" nbr obs apres lecture :")) << log[0];
    EXPECT_EQ(record_numbers(log[0]), (std::vector<double>{static_cast<double>(m.at("nb_aws")), 7136}));
    EXPECT_TRUE(log[1].starts_with(" nb_aws apres selec")) << log[1];
    EXPECT_EQ(record_numbers(log[1]), std::vector<double>{static_cast<double>(m.at("nb_aws_after_selection"))});
  }
}

}  // namespace
