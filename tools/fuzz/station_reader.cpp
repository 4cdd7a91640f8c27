// libFuzzer target: the station reader (read_station_table) on arbitrary
// bytes as "data.csv", with its real code paths, its stops included. A stop
// returns here through the stop hook instead of ending the process; the
// tables are made afresh for every input, so each run starts as the program
// does. Each input runs in a scratch directory (removed at the end), the
// fuzzer's own paths keep the directory it was started in.
//
// Run: fuzz_station_reader -runs=100000 tools/fuzz/corpus/station_reader
// (see scripts/fuzz).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "input_files.hpp"
#include "phases.hpp"
#include "read_obs.hpp"
#include "reader_fixture.hpp"
#include "run_stop.hpp"
#include "tables.hpp"

namespace {

// A stop of the reader, carried back to the fuzzer.
struct stopped {
  int status;
};

[[noreturn]] void throw_stop(int status) { throw stopped{status}; }

// Few slots, so that the table also fills up.
constexpr int fuzz_stations = 8;

std::string& scratch() {
  static auto* path = new std::string;
  return *path;
}

std::string& start_directory() {
  static auto* path = new std::string;
  return *path;
}

void change_directory(const std::string& path) {
  if (chdir(path.c_str()) != 0) {
    std::perror("obsmatch fuzz: chdir");
    std::abort();
  }
}

void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch(), ec);
}

void set_up() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "obsmatch-fuzz-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("obsmatch fuzz: scratch directory");
    std::abort();
  }
  scratch() = tmpl;
  start_directory() = std::filesystem::current_path().string();
  std::atexit(remove_scratch);
  set_stop_hook(throw_stop);
}

void write_station_file(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(obsmatch::input_files::stations, "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    std::perror((std::string("obsmatch fuzz: ") + obsmatch::input_files::stations).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (set_up(), true);
  (void)ready;
  using namespace obsmatch;
  change_directory(scratch());
  write_station_file(data, size);
  auto t = std::make_unique<obsmatch_tables>(small_extents{.stations = fuzz_stations, .bedmap_n = testing_support::neighbourhood_n});
  testing_support::fill_neighbourhood(t->bm);
  try {
    open_run_log(*t);
    read_station_table(*t);
  } catch (const stopped&) {
    // The reader ended the run: message written, files closed.
  }
  t.reset();
  change_directory(start_directory());
  return 0;
}
