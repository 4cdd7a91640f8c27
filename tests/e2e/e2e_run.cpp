/*
 * Runs the input generator and obsmatch as child processes in a scratch directory, timing each,
 * and parses what obsmatch leaves behind. suite_run::start checks available memory first, then
 * generates the inputs, reads the generator's manifest, runs obsmatch and splits its standard
 * output into an output_layout. The free functions read fixed-column fields and free-form records,
 * and they rebuild the expected monthly records. The memory and cube-mapping checks return an
 * empty string when the run can go ahead, and a reason otherwise.
 */
#include "e2e_run.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "output_layouts.hpp"

namespace e2e {

namespace {

// Measures wall time on the steady clock around the whole call, so waiting for a child process
// counts.
template <class Run>
timed_run timed(Run run) {
  const auto start = std::chrono::steady_clock::now();
  timed_run r;
  r.result = run();
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

// Blank lines and lines starting with '#' are skipped, and so is a line whose key is not followed
// by an integer. A repeated key keeps its last value.
manifest read_manifest(const std::string& path) {
  manifest m;
  for (const std::string& line : read_lines(path)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string key;
    long long value = 0;
    if (in >> key >> value) m.values[key] = value;
  }
  return m;
}

}  // namespace

// A missing key records a non-fatal failure and returns -1, so the test goes on with a value no
// real count has.
long long manifest::at(const std::string& key) const {
  const auto it = values.find(key);
  if (it == values.end()) {
    ADD_FAILURE() << "the manifest has no " << key;
    return -1;
  }
  return it->second;
}

// The manifest is read only on status 0; otherwise `out` is left as it was.
timed_run generate_inputs(const std::string& dir, const std::vector<std::string>& options, manifest& out) {
  timed_run r = timed([&] {
    return run_in_child([&] {
      std::vector<char*> argv;
      // The generator gets its own path as argv[0], then `dir`, then the options in order.
      std::vector<std::string> args = {MAKE_INPUTS_PATH, dir};
      args.insert(args.end(), options.begin(), options.end());
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(MAKE_INPUTS_PATH, argv.data());
      // This line is reached only when execv fails. Exit status 127 reports that, and _Exit leaves
      // the parent's atexit handlers and copied stdio buffers alone in the child.
      std::_Exit(127);
    });
  });
  if (r.result.status == 0) out = read_manifest(dir + "/make_inputs_manifest.txt");
  return r;
}

timed_run run_obsmatch(const std::string& dir, const std::string& input) {
  return timed([&] { return run_program(dir, OBSMATCH_PATH, input); });
}

// `month` must be 1 to 12 because it indexes days[month - 1]. For example, 2000 and 2024 give
// February 29 days, while 1900 gives 28.
int calendar_days(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// A final newline adds no empty line. "a\n\nb" gives "a", "", "b", and empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Only blanks are removed; tabs stay.
std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The result is empty when the line ends before `first`. substr clamps a field that the line cuts
// short, so on "  12.5" columns 3 to 10 give "12.5".
std::string column_text(const std::string& line, int first, int last) {
  if (static_cast<int>(line.size()) < first) return "";
  return trim(line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
}

double column_number(const std::string& line, int first, int last) {
  const std::string text = column_text(line, first, last);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // A field that is blank, or that strtod does not use up entirely (such as "***" or "1.2x"),
  // gives NaN.
  if (text.empty() || *end != '\0') return std::numeric_limits<double>::quiet_NaN();
  return v;
}

std::vector<double> record_numbers(const std::string& line, std::size_t from) {
  std::vector<double> numbers;
  std::istringstream in(from < line.size() ? line.substr(from) : "");
  // Tokens are split on whitespace. A token counts only if strtod uses all of it, so "1.5," and
  // "/" are passed over.
  for (std::string token; in >> token;) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str() && *end == '\0') numbers.push_back(v);
  }
  return numbers;
}

output_layout parse_output(const std::string& out) {
  constexpr std::size_t monthly_width = 78;  // 4 integers of 12 columns, 2 reals of 15
  constexpr auto station_width = static_cast<std::size_t>(record_width(obsmatch::layout::progress_line));
  constexpr std::size_t report_rows = 19;
  output_layout layout;
  const std::vector<std::string> lines = split_lines(out);
  std::size_t pause = lines.size(), end = lines.size();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // `pause` keeps the first line that starts with " HIR011_SMB.nc", while `end` keeps the last "
    // end extrapol" line.
    if (pause == lines.size() && lines[k].starts_with(" HIR011_SMB.nc")) pause = k;
    if (lines[k] == " end extrapol") end = k;
  }
  // Without both markers in that order, the monthly and station lists cannot be placed, so the
  // layout comes back with only the problem set.
  if (pause == lines.size() || end == lines.size() || end < pause) {
    layout.problem = "no second pause record followed by \"end extrapol\"";
    return layout;
  }
  for (std::size_t k = pause + 1; k < end; ++k) {
    const std::string& line = lines[k];
    // A line is taken as monthly only when it is exactly 78 characters and holds six numbers. Any
    // other line of the progress-line width is taken as a station line, and lines of other widths
    // are ignored.
    if (line.size() == monthly_width && record_numbers(line).size() == 6) {
      // The problem is noted but the scan goes on, and a later check below can overwrite it.
      if (!layout.stations.empty()) layout.problem = "a monthly record after a station line: " + line;
      layout.monthly.push_back(line);
    } else if (line.size() == station_width) {
      layout.stations.push_back(line);
    }
  }
  // The output must end exactly with the pixel-count line and 19 report rows, so any extra or
  // missing line is a problem.
  if (lines.size() != end + 2 + report_rows) {
    layout.problem = "not the pixel count and the 19 report rows after \"end extrapol\"";
    return layout;
  }
  layout.npix_record = record_numbers(lines[end + 1]);
  layout.report.assign(lines.begin() + static_cast<std::ptrdiff_t>(end + 2),
                       lines.begin() + static_cast<std::ptrdiff_t>(end + 2 + report_rows));
  return layout;
}

// For k = 0 this gives {1987, 97, 2, 31, 32, 31}. For k = 11, December 1987, it gives {1988, 108,
// 1, 31, 366, 0}, because 334 days were filled before December.
std::vector<double> expected_monthly_record(int k) {
  const int year = 1987 + k / 12;
  const int month = k % 12 + 1;
  int filled = 0;  // days of the year before this month
  for (int m = 1; m < month; ++m) filled += calendar_days(year, m);
  const int nd = calendar_days(year, month);
  const bool december = month == 12;
  return {static_cast<double>(december ? year + 1 : year),
          static_cast<double>(97 + k),
          static_cast<double>(december ? 1 : month + 1),
          static_cast<double>(nd),
          static_cast<double>(filled + nd + 1),
          static_cast<double>(december ? 0 : filled + nd)};
}

void expect_monthly_records(const std::vector<std::string>& monthly) {
  // A wrong count stops the test here, before monthly[k] is read out of range.
  ASSERT_EQ(monthly.size(), static_cast<std::size_t>(months_read));
  for (int k = 0; k < months_read; ++k) {
    EXPECT_EQ(record_numbers(monthly[static_cast<std::size_t>(k)]), expected_monthly_record(k))
        << "monthly record " << k + 1 << ": " << monthly[static_cast<std::size_t>(k)];
  }
}

std::vector<double> report_numbers(const output_layout& layout, int row, const std::string& label) {
  // A row past the end records a failure and yields no numbers, so a size check by the caller then
  // fails too.
  if (layout.report.size() < static_cast<std::size_t>(row)) {
    ADD_FAILURE() << "the report has no row " << row;
    return {};
  }
  const std::string& line = layout.report[static_cast<std::size_t>(row - 1)];
  EXPECT_TRUE(line.starts_with(" " + label)) << "report row " << row << ": \"" << line << "\"";
  // Numbers are read from just past the leading blank and the label.
  return record_numbers(line, 1 + label.size());
}

std::string fullsize_memory_shortfall() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long long kib = -1;
  // Each line is read as its first token, and the rest of the line is skipped unless that token is
  // the key. MemAvailable is given in KiB.
  while (meminfo >> key) {
    if (key == "MemAvailable:") {
      meminfo >> kib;
      break;
    }
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  const std::string needed =
      "the full-size run needs about " + gb_text(static_cast<double>(run_peak_bytes)) + " and a margin, " +
      gb_text(static_cast<double>(fullsize_memory_bytes)) + " of available memory";
  // A missing or unreadable /proc/meminfo leaves kib at -1 and is reported as a shortfall.
  if (kib < 0) return needed + ", and /proc/meminfo gives no MemAvailable";
  const double available = static_cast<double>(kib) * 1024.0;
  if (available >= static_cast<double>(fullsize_memory_bytes)) return "";
  return needed + "; this machine has " + gb_text(available) + " available (MemAvailable of /proc/meminfo)";
}

bool under_ci() {
  // Only the exact value "true" counts, so CI=1 does not.
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

std::string cube_mapping_shortfall() {
  // Mapped as the run maps it, private and writable, and never touched.
  const std::size_t bytes = static_cast<std::size_t>(cube_bytes);
  // The mapping is released at once and no page is written, so the check itself uses no memory.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED) {
    munmap(p, bytes);
    return "";
  }
  return "the run maps its daily cube (" + gb_text(static_cast<double>(cube_bytes)) +
         ") before its first operator pause, and this machine cannot map that much: " + std::strerror(errno);
}

void suite_run::start(const std::string& suite, const std::vector<std::string>& options, const std::string& input) {
  // On a shortfall `dir` stays null and `run` and `layout` stay empty, so callers must check
  // `skipped` and `failure` before calling file().
  if (const std::string shortfall = fullsize_memory_shortfall(); !shortfall.empty()) {
    if (under_ci()) {
      failure = shortfall + "; under CI (CI=true) the full-size tests do not skip";
    } else {
      skipped = E2E_SKIPPED " " + shortfall;
    }
    std::printf("[ e2e      ] %s: %s\n", suite.c_str(), (skipped.empty() ? failure : skipped).c_str());
    std::fflush(stdout);
    return;
  }
  dir = std::make_unique<scratch_dir>();
  generation = generate_inputs(dir->path(), options, inputs);
  // A generator failure leaves obsmatch unrun and `layout` empty.
  if (generation.result.status != 0) {
    failure =
        "make_inputs ended with status " + std::to_string(generation.result.status) + ": " + generation.result.err;
    return;
  }
  run = run_obsmatch(dir->path(), input);
  std::printf("[ e2e      ] %s: make_inputs %.1f s, obsmatch %.1f s (status %d)\n", suite.c_str(), generation.seconds,
              run.seconds, run.result.status);
  std::fflush(stdout);
  // The output is parsed whatever obsmatch's status, so tests check the status themselves.
  layout = parse_output(run.result.out);
}

}  // namespace e2e
