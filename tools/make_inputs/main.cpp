// make_inputs: writes a full-size synthetic set of obsmatch inputs.
//
//   make_inputs OUTDIR [--seed N] [--stations N] [--offshore]
//
// OUTDIR receives bedmap2.nc, Tavrek_mask.nc, HIRcst_AN11km_498x386.cdf,
// HIR011_SMB.nc, data.csv and make_inputs_manifest.txt. One seed always
// gives the same files. Progress and timings go to standard output; a
// failure is reported on standard error with exit status 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// The input names of the program (header-only).
#include "input_files.hpp"
#include "bedmap.hpp"
#include "ice_sheet.hpp"
#include "mask_grid.hpp"
#include "model_grid.hpp"
#include "program_view.hpp"
#include "smb_file.hpp"
#include "station_table.hpp"

namespace {

using make_inputs::table_options;

// Every argument error ends here with status 1. Parsing finishes before the output directory is
// created, so a bad command line writes no file.
[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "make_inputs: %s\nusage: make_inputs OUTDIR [--seed N] [--stations N] [--offshore]\n", why);
  std::exit(1);
}

// Parses argv[k + 1] as a base-10 integer in [lo, hi] and advances k past it so the caller's loop
// skips the value. A missing value, an empty string, trailing characters such as "12x" or a value
// out of range all end in usage.
long long number_argument(int argc, char** argv, int& k, long long lo, long long hi) {
  if (k + 1 >= argc) usage("missing number after an option");
  char* end = nullptr;
  const long long v = std::strtoll(argv[k + 1], &end, 10);
  if (end == argv[k + 1] || *end != '\0' || v < lo || v > hi) usage("bad number after an option");
  ++k;
  return v;
}

// Runs one step and prints how long it took.
template <class Step>
void timed(const std::string& what, Step step) {
  // steady_clock never jumps with wall-clock changes, so the printed duration is the step's real
  // run time.
  const auto start = std::chrono::steady_clock::now();
  step();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("make_inputs: %-28s %6.2f s\n", what.c_str(), took.count());
  // Flushing after each step makes the progress lines appear as they happen even when standard
  // output is a pipe or a file.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string outdir;
  table_options options;
  // Options may come in any order. The one argument not starting with "--" is the output
  // directory, and a second such argument is rejected as unknown.
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--seed") {
      // The range stops at the largest signed 64-bit value, so the seed is never negative and the
      // cast to unsigned keeps it unchanged.
      options.seed = static_cast<std::uint64_t>(number_argument(argc, argv, k, 0, 9223372036854775807LL));
    } else if (arg == "--stations") {
      options.records = static_cast<int>(number_argument(argc, argv, k, 0, 1000000));
    } else if (arg == "--offshore") {
      options.offshore = true;
    } else if (arg.starts_with("--") || !outdir.empty()) {
      usage("unknown argument");
    } else {
      outdir = arg;
    }
  }
  // Exits here when no output directory is given.
  if (outdir.empty()) usage("no output directory");
  std::error_code ec;
  // The error-code overload reports failure instead of throwing. A directory that already exists
  // is not an error.
  std::filesystem::create_directories(outdir, ec);
  if (ec) {
    std::fprintf(stderr, "make_inputs: %s: %s\n", outdir.c_str(), ec.message().c_str());
    return 1;
  }
  const auto file = [&](const char* name) { return (std::filesystem::path(outdir) / name).string(); };

  // The sheet is built once from the seed, and every later step reads it. This is what makes one
  // seed give the same files.
  const make_inputs::ice_sheet sheet(options.seed);
  make_inputs::mask_grid mask;
  make_inputs::model_grid model;
  // Both grids are built before any file is written, because the model grid feeds two files and
  // the mask feeds the station step's view.
  timed("grids", [&] {
    mask = make_inputs::build_mask_grid(sheet);
    model = make_inputs::build_model_grid(sheet, options.seed);
  });
  namespace names = obsmatch::input_files;
  timed(names::bedmap2, [&] { make_inputs::write_bedmap(file(names::bedmap2), sheet); });
  timed(names::mask, [&] { make_inputs::write_mask_file(file(names::mask), mask); });
  timed(names::model_constants, [&] { make_inputs::write_constants_file(file(names::model_constants), model); });
  timed(names::monthly_smb, [&] { make_inputs::write_smb_file(file(names::monthly_smb), model, options.seed); });
  make_inputs::station_counts counts;
  // The manifest is written inside the station step because it needs the counts that step returns.
  timed(names::stations, [&] {
    const make_inputs::program_view view(sheet, mask);
    counts = make_inputs::write_station_table(file(names::stations), options, sheet, view);
    make_inputs::write_manifest(file("make_inputs_manifest.txt"), options, counts);
  });
  std::printf("make_inputs: records %d, dropped by period %d, dropped for elevation %d, nb_aws %d, selected %d\n",
              counts.written, counts.dropped_period, counts.dropped_elevation, counts.kept, counts.selected);
  return 0;
}
