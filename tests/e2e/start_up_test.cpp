// End-to-end runs in the states that a batch job meets in scripts and
// schedulers, and on an input with one bit changed: closed standard
// descriptors, a limit on the address space, a damaged header of the mask
// file. No run is given input, so none goes past the first operator pause
// and none fills the daily cube (the limits stop short of it).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_run.hpp"
#include "memory_limit.hpp"

namespace {

using namespace e2e;

const char* const mask_file = "Tavrek_mask.nc";

class StartUp : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    inputs_ = new scratch_dir();
    manifest m;
    const timed_run g = generate_inputs(inputs_->path(), {"--stations", "50"}, m);
    generated_ = g.result.status == 0;
    std::printf("[ e2e      ] StartUp: make_inputs %.1f s\n", g.seconds);
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }
  void SetUp() override {
    if (!generated_) GTEST_FAIL() << "make_inputs failed";
  }

  // A fresh run directory `name` with the generated inputs linked in.
  std::string run_dir(const std::string& name) const {
    const std::string d = runs_.file(name);
    std::filesystem::remove_all(d);
    std::filesystem::create_directory(d);
    for (const auto& entry : std::filesystem::directory_iterator(inputs_->path()))
      std::filesystem::create_symlink(entry.path(), d + "/" + entry.path().filename().string());
    return d;
  }
  static std::vector<unsigned char> input_bytes(const std::string& name) {
    std::ifstream in(inputs_->file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static scratch_dir* inputs_;
  static bool generated_;
  scratch_dir runs_;
};

scratch_dir* StartUp::inputs_ = nullptr;
bool StartUp::generated_ = false;

// Runs obsmatch in `dir` with no input, after `prepare` has run in the child.
child_result run_prepared(const std::string& dir, const std::function<void()>& prepare) {
  return run_in_child([&] {
    if (chdir(dir.c_str()) != 0) std::_Exit(126);
    prepare();
    execl(OBSMATCH_PATH, OBSMATCH_PATH, static_cast<char*>(nullptr));
    std::_Exit(127);
  });
}

// The run log holds its own two records up to the first pause, whatever
// descriptors the run was started with: no file is ever opened on a
// standard descriptor, so no file receives another stream's records.
TEST_F(StartUp, ClosedStandardDescriptorsAreNeverGivenToAFile) {
  E2E_REQUIRE_CUBE_MAPPING();
  struct closed_case {
    const char* what;
    std::vector<int> closed;
  };
  const closed_case cases[] = {
      {"standard input closed", {0}},
      {"standard output closed", {1}},
      {"standard error closed", {2}},
      {"standard output and error closed", {1, 2}},
      {"all three closed", {0, 1, 2}},
  };
  for (const closed_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = run_dir("closed");
    const child_result r = run_prepared(dir, [&] {
      for (int fd : c.closed) close(fd);
    });
    const auto is_closed = [&](int fd) { return std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end(); };
    // A closed standard input reads as empty: the first pause ends the run.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, is_closed(2) ? "" : pause_ended);
    if (!is_closed(1)) {
      EXPECT_TRUE(r.out.starts_with(" lecture bedmap2.nc")) << r.out.substr(0, 200);
      EXPECT_TRUE(r.out.ends_with(" monthly\n waiting: press Enter to go on\n")) << r.out.substr(r.out.size() - 200);
    }
    const std::vector<std::string> log = read_lines(dir + "/" + run_log);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(log.size() > 0 && log[0].starts_with(" nbr obs apres lecture :")) << log.front();
    EXPECT_TRUE(log.size() > 1 && log[1].starts_with(" nb_aws apres selec"));
  }
}

// One bit changed in the header of the mask file: the run ends where the
// file is opened, with a message that names it, before netCDF reads it
// (which crashed on a count, or allocated gigabytes for a length). What the
// run wrote before is all there.
TEST_F(StartUp, DamagedMaskHeaderEndsTheRunWithAMessageNamingTheFile) {
  const std::vector<unsigned char> mask = input_bytes(mask_file);
  // The global attribute "title", the first in the file: its name, then
  // its type and its number of values.
  const std::string title_name("\0\0\0\5title\0\0\0", 12);
  const auto title = std::search(mask.begin(), mask.end(), title_name.begin(), title_name.end());
  ASSERT_NE(title, mask.end());
  const std::size_t title_length_at = static_cast<std::size_t>(title - mask.begin()) + title_name.size() + 4;
  std::uint32_t title_length = 0;
  for (std::size_t k = 0; k < 4; ++k) title_length = title_length << 8 | mask[title_length_at + k];
  struct damage_case {
    const char* what;
    std::size_t at;  // the byte whose top bit is set
    std::string declared;
  };
  const damage_case cases[] = {
      {"the dimension count", 12, "2147483650 dimensions"},
      {"the length of the title", title_length_at, "an attribute of " + std::to_string(title_length | 0x80000000u) + " values"},
  };
  ASSERT_EQ(mask[12 + 3], 2) << "the mask file should have two dimensions";
  for (const damage_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = run_dir("damaged");
    std::vector<unsigned char> damaged = mask;
    damaged[c.at] |= 0x80;
    std::filesystem::remove(dir + "/" + mask_file);
    std::ofstream(dir + "/" + mask_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    const timed_run r = run_obsmatch(dir, "");
    EXPECT_EQ(r.result.status, 1);
    EXPECT_EQ(r.result.err, "Stopped\n");
    EXPECT_TRUE(r.result.out.starts_with(" lecture bedmap2.nc")) << r.result.out.substr(0, 200);
    const std::string report = " IN ROUTINE KZropen\n File Tavrek_mask.nc cannot be used:\n   its header declares " +
                               c.declared + ",\n   more than the file's " + std::to_string(mask.size()) +
                               " bytes can hold\n";
    EXPECT_TRUE(r.result.out.ends_with(report)) << r.result.out.substr(r.result.out.size() - 400);
    EXPECT_NE(r.result.out.find(" Error opening file: Tavrek_mask.nc"), std::string::npos);
    const std::vector<std::string> log = read_lines(dir + "/" + run_log);
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log[0].starts_with(" nbr obs apres lecture :")) << log[0];
  }
}

// Too little memory, wherever the run meets it: one message on standard
// error and a non-zero status, never an abort. Below the working tables the
// message names them; further up the netCDF library reports a read that
// fails (its report and "Stopped"), and the daily cube names itself.
TEST_F(StartUp, AddressSpaceLimitEndsTheRunWithOneMessage) {
  if (!address_space_limits_work) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  constexpr std::size_t megabyte = std::size_t{1} << 20;
  const auto run_limited = [&](std::size_t bytes) {
    return run_prepared(run_dir("limited"), [bytes] { limit_address_space(bytes); });
  };
  const child_result tables = run_limited(300 * megabyte);
  EXPECT_EQ(tables.status, ENOMEM);
  EXPECT_EQ(tables.err, "obsmatch: cannot allocate the working tables: Cannot allocate memory\n");
  EXPECT_EQ(tables.out, "");

  for (std::size_t limit = 100; limit <= 1000; limit += 50) {
    SCOPED_TRACE(std::to_string(limit) + " MB of address space");
    const child_result r = run_limited(limit * megabyte);
    EXPECT_TRUE(r.status == ENOMEM || r.status == 1) << "status " << r.status << ", " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    if (r.err != "Stopped\n") {
      EXPECT_TRUE(r.err.starts_with("obsmatch: cannot allocate ")) << r.err;
    } else {
      EXPECT_NE(r.out.find(" IN ROUTINE "), std::string::npos) << r.out.substr(r.out.size() - 300);
    }
  }
}

}  // namespace
