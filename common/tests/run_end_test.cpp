// How a run ends when standard output or an output file cannot take what is
// written: one message on standard error and the error number as status,
// whether the failure comes at a write, at a close or at the last flush.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include "child_process.hpp"
#include "freeform_record.hpp"
#include "memory_limit.hpp"
#include "netcdf_fixture.hpp"
#include "run_stop.hpp"
#include "text_file.hpp"

namespace {

const char* const full_device = "/dev/full";

// The device that takes no byte; never created by a test if it is missing.
bool full_device_present() {
  struct stat st {};
  return stat(full_device, &st) == 0 && S_ISCHR(st.st_mode);
}

// Points the child's standard output at `path` (created when it is not the
// full device).
void standard_output_to(const std::string& path) {
  const int flags = path == full_device ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC;
  const int fd = open(path.c_str(), flags, 0644);
  if (fd < 0 || dup2(fd, 1) < 0) std::_Exit(99);
  close(fd);
}

// The file-size limit reached as the program meets it: the write fails
// with EFBIG instead of a signal ending the process.
void file_size_limit(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(98);
}

void write_records(int n) {
  for (int k = 0; k < n; ++k) write_record(freeform_record() << "RMSE:" << 0.25f << k);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string no_space = "No space left on device";

struct end_case {
  const char* what;
  std::function<void(const scratch_dir&)> body;
  int status;
  std::string err;
};

TEST(RunEnd, FailedStandardOutputGivesOneMessageAndItsErrorNumber) {
  ASSERT_TRUE(full_device_present()) << full_device << " is not the full device";
  const std::string message_full = failure_head() + "standard output: " + no_space + "\n";
  const std::string message_big = failure_head() + "standard output: File too large\n";
  const end_case cases[] = {
      {"normal end, the last flush fails",
       [](const scratch_dir&) {
         standard_output_to(full_device);
         write_records(1);
         std::exit(close_everything());
       },
       ENOSPC, message_full},
      {"process ends by exit, the exit handler's flush fails",
       [](const scratch_dir& d) {
         text_file f(d.file("t.txt"), text_file::disposition::replace);  // registers the closers
         f.write_line("x");
         standard_output_to(full_device);
         write_records(1);
         std::exit(0);
       },
       ENOSPC, message_full},
      {"a write in the middle of the run fails",
       [](const scratch_dir&) {
         standard_output_to(full_device);
         write_records(1000);
         std::_Exit(0);  // not reached
       },
       ENOSPC, message_full},
      {"the file-size limit is reached at the last flush",
       [](const scratch_dir& d) {
         standard_output_to(d.file("out.txt"));
         file_size_limit(100);
         write_records(3);
         std::exit(close_everything());
       },
       EFBIG, message_big},
      {"the file-size limit is reached in the middle of the run",
       [](const scratch_dir& d) {
         standard_output_to(d.file("out.txt"));
         file_size_limit(5000);
         write_records(1000);
         std::_Exit(0);
       },
       EFBIG, message_big},
      {"a stop after standard output failed reports the failure once",
       [](const scratch_dir&) {
         standard_output_to(full_device);
         write_records(1);
         stop_run("Stopped");
       },
       1, message_full + "Stopped\n"},
      {"nothing to write: the normal end succeeds",
       [](const scratch_dir&) {
         standard_output_to(full_device);
         std::exit(close_everything());
       },
       0, ""},
  };
  for (const end_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    const child_result r = run_in_child([&] { c.body(dir); });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(RunEnd, OutputFileOnAFullDeviceGivesOneMessageAndItsErrorNumber) {
  ASSERT_TRUE(full_device_present()) << full_device << " is not the full device";
  struct file_case {
    const char* what;
    std::function<void(const scratch_dir&)> body;
  };
  const file_case cases[] = {
      {"a write fails", [](const scratch_dir& d) {
         text_file f(d.file("full.dat"), text_file::disposition::replace);
         for (int k = 0; k < 2000; ++k) f.write_line("0123456789");
         f.close();
       }},
      {"the close at the end of its phase fails", [](const scratch_dir& d) {
         text_file f(d.file("full.dat"), text_file::disposition::replace);
         f.write_line("0123456789");
         f.close();
       }},
      {"the close at the end of the run fails", [](const scratch_dir& d) {
         auto* f = new text_file(d.file("full.dat"), text_file::disposition::replace);  // open to the end
         f->write_line("0123456789");
         std::exit(close_everything());
       }},
      {"the close in the exit handler fails", [](const scratch_dir& d) {
         auto* f = new text_file(d.file("full.dat"), text_file::disposition::replace);
         f->write_line("0123456789");
         std::exit(0);
       }},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    std::filesystem::create_symlink(full_device, dir.file("full.dat"));
    const child_result r = run_in_child([&] { c.body(dir); });
    EXPECT_EQ(r.status, ENOSPC);
    EXPECT_EQ(r.err, failure_head() + dir.file("full.dat") + ": " + no_space + "\n");
  }
}

TEST(RunEnd, AFailedCloseStillClosesTheOtherFiles) {
  ASSERT_TRUE(full_device_present()) << full_device << " is not the full device";
  scratch_dir dir;
  std::filesystem::create_symlink(full_device, dir.file("full.dat"));
  const child_result r = run_in_child([&] {
    auto* before = new text_file(dir.file("before.dat"), text_file::disposition::replace);
    auto* full = new text_file(dir.file("full.dat"), text_file::disposition::replace);
    auto* after = new text_file(dir.file("after.dat"), text_file::disposition::replace);
    before->write_line("before");
    full->write_line("lost");
    after->write_line("after");
    write_record(freeform_record() << "last record");
    std::exit(close_everything());
  });
  EXPECT_EQ(r.status, ENOSPC);
  EXPECT_EQ(r.err, failure_head() + dir.file("full.dat") + ": " + no_space + "\n");
  EXPECT_EQ(r.out, " last record\n");
  EXPECT_EQ(read_file(dir.file("before.dat")), "before\n");
  EXPECT_EQ(read_file(dir.file("after.dat")), "after\n");
}

// Memory spent to the last byte: the stop still writes its one message,
// closes the files and ends with ENOMEM, on the memory kept back for it.
TEST(RunEnd, OutOfMemoryStopWorksWithNoMemoryLeft) {
  if (!address_space_limits_work) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  scratch_dir dir;
  const child_result r = run_in_child([&] {
    keep_memory_for_stop();
    auto* f = new text_file(dir.file("open.dat"), text_file::disposition::replace);
    f->write_line("flushed");
    write_record(freeform_record() << "last record");
    limit_address_space(mapped_bytes());
    // Blocks of smaller and smaller sizes until not even the least is left;
    // every block holds the one before, so that nothing else allocates.
    void* last = nullptr;
    for (std::size_t size : {65536, 4096, 256, 32, 8}) {
      try {
        for (;;) {
          void* block = ::operator new(size);
          *static_cast<void**>(block) = last;
          last = block;
        }
      } catch (const std::bad_alloc&) {
      }
    }
    stop_out_of_memory("the test's blocks");
  });
  EXPECT_EQ(r.status, ENOMEM);
  EXPECT_EQ(r.err, failure_head() + "cannot allocate the test's blocks: Cannot allocate memory\n");
  EXPECT_EQ(r.out, " last record\n");
  EXPECT_EQ(read_file(dir.file("open.dat")), "flushed\n");
}

TEST(RunEnd, StopHookTakesOverTheEndOfTheProcess) {
  scratch_dir dir;
  const child_result r = run_in_child([&] {
    struct stopped {
      int status;
    };
    set_stop_hook([](int status) { throw stopped{status}; });
    auto* f = new text_file(dir.file("open.dat"), text_file::disposition::replace);
    f->write_line("flushed");
    try {
      stop_input_error("data.csv, line 2", "bad value", 1);
    } catch (const stopped& s) {
      std::printf("returned with %d, file %s\n", s.status, f->is_open() ? "open" : "closed");
    }
    set_stop_hook(nullptr);
    std::exit(close_everything());
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, failure_head() + "data.csv, line 2: bad value\n");
  EXPECT_EQ(r.out, "returned with 1, file closed\n");
  EXPECT_EQ(read_file(dir.file("open.dat")), "flushed\n");
}

// A failure inside a program that calls the library names that program, as
// it was started (here the test program), or the name it gave itself.
TEST(RunEnd, FailureMessageNamesTheRunningProgram) {
  struct name_case {
    const char* what;
    std::function<void()> naming;
    std::string err;
  };
  const name_case cases[] = {
      {"the name it was started under", [] {}, "common_tests: KZread: NI is 0, below 1\n"},
      {"a name of its own", [] { set_program_name("obsmatch"); }, "obsmatch: KZread: NI is 0, below 1\n"},
      {"started under an empty name", [] { program_invocation_short_name = const_cast<char*>(""); },
       "KZread: NI is 0, below 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const child_result r = run_in_child([&] {
      c.naming();
      stop_input_error("KZread", "NI is 0, below 1", 1);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
