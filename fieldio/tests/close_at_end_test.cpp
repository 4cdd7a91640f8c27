// The datasets still open when the run ends are closed with the other
// files; a close that fails is reported and ends the run with status 1,
// and the others are closed all the same.
#include <gtest/gtest.h>

#include <netcdf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "freeform_record.hpp"
#include "libKZ_fast.hpp"
#include "nc_datasets.hpp"
#include "netcdf_fixture.hpp"
#include "run_stop.hpp"
#include "text_file.hpp"

using namespace fieldio;

namespace {

TEST(CloseAtEnd, AFailedDatasetCloseIsReportedAndTheRestIsClosed) {
  scratch_dir dir;
  write_fixture(dir.file("a.nc"), "T", {{"x", 3}}, {1.0f, 2.0f, 3.0f});
  write_fixture(dir.file("b.nc"), "T", {{"x", 3}}, {1.0f, 2.0f, 3.0f});
  constexpr int no_such_dataset = 0x7fff0000;
  const child_result r = run_in_child([&] {
    padded_text title(80, "");
    int a = 0, b = 0;
    KZropen(padded_text(200, dir.file("a.nc")), a, title);
    track_dataset(no_such_dataset);  // its close fails
    KZropen(padded_text(200, dir.file("b.nc")), b, title);
    auto* log = new text_file(dir.file("log.dat"), text_file::disposition::replace);
    log->write_line("kept");
    const int status = close_everything();
    int nvars = 0;
    // Closed datasets are unknown ids now.
    std::fprintf(stderr, "status %d, a %s, b %s\n", status, nc_inq_nvars(a, &nvars) == NC_EBADID ? "closed" : "open",
                 nc_inq_nvars(b, &nvars) == NC_EBADID ? "closed" : "open");
    std::exit(status);
  });
  EXPECT_EQ(r.status, 1);
  // As handle_err reports a failed KZclose, without ending the run there.
  const std::string report = (freeform_record() << "IN ROUTINE KZclose").str() +
                             (freeform_record() << padded_text(80, nc_strerror(NC_EBADID))).str();
  EXPECT_EQ(r.out, report);
  EXPECT_EQ(r.err, "Stopped\nstatus 1, a closed, b closed\n");
  std::ifstream in(dir.file("log.dat"));
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "kept\n");
}

// A dataset of the library still open at the normal end closes silently.
// One closed behind the library's back, with a plain nc_close, is still
// held by it and closed again at the end, which fails.
TEST(CloseAtEnd, DatasetsHeldAtTheNormalEnd) {
  struct end_case {
    const char* what;
    std::function<void(int ncid)> before_end;
    int status;
    std::string out;
    std::string err;
  };
  const end_case cases[] = {
      {"left open", [](int) {}, 0, "", ""},
      {"closed with a plain nc_close", [](int ncid) { nc_close(ncid); }, 1,
       (freeform_record() << "IN ROUTINE KZclose").str() +
           (freeform_record() << padded_text(80, nc_strerror(NC_EBADID))).str(),
       "Stopped\n"},
  };
  scratch_dir dir;
  write_fixture(dir.file("a.nc"), "T", {{"x", 3}}, {1.0f, 2.0f, 3.0f});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const child_result r = run_in_child([&] {
      padded_text title(80, "");
      int a = 0;
      KZropen(padded_text(200, dir.file("a.nc")), a, title);
      c.before_end(a);
      std::exit(close_everything());
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
