/*
 * Exercises the library's settings and two helpers. varsize measures a text up to its first run of
 * three blanks. KZparam sets named fields of the shared kz_settings, which are read back through
 * kzparams. handle_err reports a netCDF status. Settings stay zero until the first reset gives
 * them their defaults, and cases that end the process run through run_in_child, judged by exit
 * status, stdout and stderr.
 */
#include <gtest/gtest.h>

#include <netcdf.h>

#include <cstdlib>
#include <string>

#include "child_process.hpp"
#include "kz_settings.hpp"
#include "layout_fixture.hpp"
#include "libKZ_fast.hpp"
#include "nc_peek.hpp"
#include "read_fixture.hpp"

using namespace fieldio;

namespace {

class Settings : public ::testing::Test {
protected:
  // Returns the library to its state before any reset, so LSTART is true and every field reads
  // zero, whatever an earlier test set.
  void SetUp() override { reset_library_state(); }
};

TEST(Varsize, LengthBeforeTheFirstRunOfThreeBlanks) {
  struct varsize_case {
    padded_text text;
    int expected;
  };
  // Two blanks do not end the text ("two  words" counts 10), and leading blanks count. A
  // 512-character text without blanks counts 510, the same as 510 characters, while 509 counts
  // 509.
  const varsize_case cases[] = {
      {padded_text(10, "SMB"), 3},
      {"two  words", 10},
      {"word   rest", 4},
      {"  x", 3},
      {"   x", 0},
      {"", 0},
      {"a", 1},
      {std::string(512, 'a'), 510},
      {std::string(510, 'a'), 510},
      {std::string(509, 'a'), 509},
      {padded_text(512, std::string(20, 'b')), 20},
  };
  for (const auto& c : cases) EXPECT_EQ(varsize(c.text), c.expected) << '"' << c.text.view() << '"';
}

TEST(Varsize, TextLongerThanItsWorkingCopyEndsTheRun) {
  // 512 characters pass in the test above, while 513 end the child with status 1 and a message on
  // stderr only.
  const child_result r = run_in_child([] { varsize(std::string(513, 'a')); });
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(r.out, "");
}

TEST_F(Settings, ZeroUntilTheFirstResetWhichSetsTheDefaults) {
  EXPECT_TRUE(LSTART());
  EXPECT_EQ(kzparams().novar_replace, 0.0f);
  EXPECT_EQ(kzparams().novar_warning, 0);
  EXPECT_EQ(kzparams().valid_range_max, 0.0f);

  KZparam("NOVAR_WARNING", 1.0f);  // made before the first reset: lost by it
  first_call_reset();
  const kz_settings& s = kzparams();
  EXPECT_FALSE(LSTART());
  EXPECT_EQ(s.novar_replace, 1.0E21f);
  EXPECT_EQ(s.novar_warning, 2);
  EXPECT_EQ(s.read_warn_on, 0);
  EXPECT_EQ(s.read_min_warn, 0.0f);
  EXPECT_EQ(s.read_max_warn, 0.0f);
  EXPECT_EQ(s.valid_range_min, -1.0E20f);
  EXPECT_EQ(s.valid_range_max, 1.0E20f);
}

TEST_F(Settings, OnlyTheFirstResetOrOneAboveOneHalfRestoresTheDefaults) {
  // The first RESET_PARAMS_ acts as the first reset whatever its value. The later 0.0 and 0.5, and
  // first_call_reset once a reset has happened, keep -5. Only 0.6, above one half, brings 1.0E21
  // back.
  KZparam("RESET_PARAMS_", 0.0f);
  KZparam("NOVAR_REPLACE", -5.0f);
  KZparam("RESET_PARAMS_", 0.0f);
  KZparam("RESET_PARAMS_", 0.5f);
  first_call_reset();
  EXPECT_EQ(kzparams().novar_replace, -5.0f);
  KZparam("RESET_PARAMS_", 0.6f);
  EXPECT_EQ(kzparams().novar_replace, 1.0E21f);
}

TEST_F(Settings, NovarWarningRoundsHalvesAwayFromZero) {
  first_call_reset();
  const std::pair<float, int> cases[] = {{0.5f, 1}, {-1.5f, -2}, {2.5f, 3}, {2.4f, 2}, {-0.5f, -1}, {1.5f, 2},
                                         {0.49f, 0}};
  for (const auto& [value, expected] : cases) {
    KZparam("NOVAR_WARNING", value);
    EXPECT_EQ(kzparams().novar_warning, expected) << value;
  }
}

TEST_F(Settings, EachNameSetsItsFields) {
  first_call_reset();
  KZparam("NOVAR_REPLACE", -9.5f);
  KZparam("VALID_RANGE_MIN", -3.0f);
  KZparam("VALID_RANGE_MAX", 4.0f);
  const kz_settings& s = kzparams();
  EXPECT_EQ(s.novar_replace, -9.5f);
  EXPECT_EQ(s.valid_range_min, -3.0f);
  EXPECT_EQ(s.valid_range_max, 4.0f);
  EXPECT_EQ(s.read_warn_on, 0);

  // READOVER_WARN sets both bounds symmetrically, 100 giving (-100, 100), and turns read_warn_on
  // on. READ_MAX_WARN then moves only the upper bound.
  KZparam("READOVER_WARN", 100.0f);
  EXPECT_EQ(s.read_min_warn, -100.0f);
  EXPECT_EQ(s.read_max_warn, 100.0f);
  EXPECT_EQ(s.read_warn_on, 1);
  KZparam("READ_MAX_WARN", 5.0f);
  EXPECT_EQ(s.read_min_warn, -100.0f);
  EXPECT_EQ(s.read_max_warn, 5.0f);

  // The reset returns both bounds to zero, so READ_MIN_WARN alone leaves the maximum at 0 while
  // still turning the warning on.
  KZparam("RESET_PARAMS_", 1.0f);
  KZparam("READ_MIN_WARN", -1.0f);
  EXPECT_EQ(s.read_min_warn, -1.0f);
  EXPECT_EQ(s.read_max_warn, 0.0f);
  EXPECT_EQ(s.read_warn_on, 1);
}

TEST_F(Settings, NamesMatchIgnoringTrailingBlanksOnly) {
  first_call_reset();
  KZparam(padded_text(20, "NOVAR_WARNING"), 0.0f);
  EXPECT_EQ(kzparams().novar_warning, 0);

  struct unknown_case {
    padded_text name;
    std::string shown;  // the name as the second record shows it
  };
  const unknown_case cases[] = {
      {"novar_warning", "novar_warning"},
      {" NOVAR_WARNING", " NOVAR_WARNING"},
      {padded_text(16, "NOVAR_WARNINGS"), "NOVAR_WARNINGS  "},
  };
  for (const auto& c : cases) {
    // An unmatched name prints two records and returns, so the child exits 0 unless the setting
    // changed, which exit code 3 reveals.
    const child_result r = run_in_child([&] {
      KZparam(c.name, 7.0f);
      if (kzparams().novar_warning != 0) std::_Exit(3);  // nothing changed
    });
    EXPECT_EQ(r.status, 0) << c.shown;
    EXPECT_EQ(r.out, text_records({"KZparam (libKZ) Error: ", "  parameter undefined:" + c.shown}));
    EXPECT_EQ(r.err, "");
  }
}

TEST(HandleErr, ReportsAndStopsOnlyOnAFailure) {
  // NC_NOERR passes silently; another status prints the netCDF report on stdout, writes Stopped to
  // stderr and exits with 1.
  const child_result ok = run_in_child([] { handle_err("KZread    ", NC_NOERR); });
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(ok.err, "");

  const child_result failed = run_in_child([] { handle_err("KZread    ", NC_ENOTVAR); });
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, nc_failure_records("KZread    ", NC_ENOTVAR));
  EXPECT_EQ(failed.err, "Stopped\n");
}

}  // namespace
