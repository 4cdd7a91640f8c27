// Whole-program runs: the generator writes a set of inputs into a scratch
// directory, obsmatch runs there, and these helpers read back what it left
// (its files by lines and fixed columns, its standard output by records).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "netcdf_fixture.hpp"
#include "run_memory.hpp"
#include "text_lines.hpp"

namespace e2e {

// Output files of one run, by group, in the order the program creates them.
inline const std::vector<std::string> station_files = {"QALdata_h.dat1", "QALdata_h.dat2", "QALdata_h.jnl"};
inline const std::vector<std::string> station_bin_files = {"Obsbin_hshelf.dat", "Obsbin_h1200.dat", "Obsbin_h2200.dat",
                                                           "Obsbin_h2800.dat",  "Obsbin_h3400.dat", "Obsbin_htop.dat"};
inline const std::vector<std::string> pixel_files = {"QALdata_h.dat3", "QALbias_h2.dat"};
inline const std::vector<std::string> pixel_bin_files = {"Pixbin_hshelf.dat", "Pixbin_h1200.dat", "Pixbin_h2200.dat",
                                                         "Pixbin_h2800.dat",  "Pixbin_h3400.dat", "Pixbin_htop.dat"};
inline const std::vector<std::string> grid_files = {"bias_h.dat", "nbobs_h.dat"};
inline constexpr const char* run_log = "nbsta.dat";

// Standard error of a run whose input ends at an operator pause (status 1).
inline const std::string pause_ended = "obsmatch: standard input: ended before the operator pressed Enter\n";

// The statistics grid, whose files hold one record per pixel.
inline constexpr int stat_ni = 386;
inline constexpr int stat_nj = 498;
inline constexpr int months_read = 348;  // January 1987 to December 2015

// The generator's manifest: "key value" lines, '#' starts a comment.
struct manifest {
  std::map<std::string, long long> values;
  // The value of `key`; fails the current test when it is missing.
  long long at(const std::string& key) const;
};

struct timed_run {
  child_result result;
  double seconds = 0.0;
};

// Runs `make_inputs DIR OPTIONS...`; the manifest is read only when the
// generator ends with status 0.
timed_run generate_inputs(const std::string& dir, const std::vector<std::string>& options, manifest& out);

// Runs obsmatch in `dir`, feeding `input` on its standard input.
timed_run run_obsmatch(const std::string& dir, const std::string& input);

// Days of a month, Gregorian rule.
int calendar_days(int year, int month);

std::vector<std::string> split_lines(const std::string& text);

// Columns first..last (1-based, inclusive) of a fixed-column line, as a
// number: NaN when the field is blank, asterisks or not a number.
double column_number(const std::string& line, int first, int last);
// Columns first..last as text, without the blanks around it.
std::string column_text(const std::string& line, int first, int last);

// Whole-token numbers of a free-form record from character `from` on;
// texts ("/", "vs std(obs) :") are passed over, "NaN" counts as a number.
std::vector<double> record_numbers(const std::string& line, std::size_t from = 0);

std::string trim(const std::string& s);

// The parts of obsmatch's standard output that the checks look at.
struct output_layout {
  std::vector<std::string> monthly;   // records of the monthly loop, in order
  std::vector<std::string> stations;  // progress lines of the model-value step
  std::vector<double> npix_record;    // the record right after "end extrapol"
  std::vector<std::string> report;    // the 19 rows of the report
  std::string problem;                // what is out of place; empty when nothing
};
// Reads the layout: the monthly records come after the record of the second
// pause, the station lines after them, then "end extrapol", the pixel
// count and the report, which ends the output.
output_layout parse_output(const std::string& out);

// The six values of the monthly record written after month k (0 for
// January 1987): year, record read, next month, days of the month, day
// after the last day filled, days of the year filled.
std::vector<double> expected_monthly_record(int k);

// Expects the 348 monthly records, one per month in calendar order.
void expect_monthly_records(const std::vector<std::string>& monthly);

// The dashed rule of the report's rows 1, 10, 11 and 19.
inline const std::string report_rule(67, '-');

// Expects row `row` (1-based) of the report to begin with a blank and
// `label`, and returns the numbers after the label.
std::vector<double> report_numbers(const output_layout& layout, int row, const std::string& label);

// Why a full-size run cannot go ahead on this machine: empty when its
// available memory (MemAvailable of /proc/meminfo, the memory it can hand
// out without swapping) reaches fullsize_memory_bytes (run_memory.hpp).
std::string fullsize_memory_shortfall();

// Whether the tests run under CI (CI=true), where a test that cannot run
// for want of memory fails instead of being skipped.
bool under_ci();

// Why a run cannot reach its operator pauses on this machine: empty when a
// mapping of the daily cube's size (cube_bytes) can be made here, as the run
// makes it before its first pause.
std::string cube_mapping_shortfall();
// In a test that needs the run to reach its operator pauses: where the cube
// cannot be mapped the test is skipped (with E2E_SKIPPED, by which CTest
// shows it), or fails under CI.
#define E2E_REQUIRE_CUBE_MAPPING()                                                      \
  if (const std::string shortfall = e2e::cube_mapping_shortfall(); !shortfall.empty()) { \
    if (e2e::under_ci()) GTEST_FAIL() << shortfall << "; under CI (CI=true) it must run"; \
    GTEST_SKIP() << E2E_SKIPPED " " << shortfall;                                        \
  }

// One generated input set and one run of obsmatch on it, shared by the
// tests of a suite (made in SetUpTestSuite: the inputs are written once).
struct suite_run {
  std::unique_ptr<scratch_dir> dir;
  manifest inputs;
  timed_run generation, run;
  output_layout layout;
  std::string failure;  // why the suite cannot be checked; empty when it can
  std::string skipped;  // why the suite does not run here; empty when it does

  // Generates the inputs with `options`, runs obsmatch with `input` on its
  // standard input and prints both times under `suite`. The run goes
  // through every phase and fills the daily cube, so the memory is checked
  // first: where too little is available the suite is skipped, except
  // under CI (CI=true), where it must run and so fails.
  void start(const std::string& suite, const std::vector<std::string>& options, const std::string& input);
  std::string file(const std::string& name) const { return dir->file(name); }
};

}  // namespace e2e
