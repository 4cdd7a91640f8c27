/*
 * Tests the record writers and the run stop. freeform_record formats reals as 15-column fields,
 * lays out items with the separations checked below, and moves an item that would pass column 80
 * to a new line. render_fixed writes fixed-width fields, either from a list of fixed_field values
 * or from a constexpr layout of fixed_column entries that also gives each named field's columns
 * and the record width. The last two tests run stop_run and a failed open in a child process and
 * check its status, its standard error and the file it left.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "child_process.hpp"
#include "fixed_record.hpp"
#include "freeform_record.hpp"
#include "netcdf_fixture.hpp"
#include "padded_text.hpp"
#include "run_stop.hpp"
#include "text_file.hpp"

namespace {

// A float and the exact 15-column text format_real must give for it.
struct real_case {
  float value;
  const char* expected;
};

// The expected strings use fixed point, with four trailing blanks where the exponent would be,
// when the value rounded to 7 significant digits lies between 0.1 and 9999999; all other finite
// values use E form. For example, 9999999.5 rounds to 1.000000E+07 and so takes E form, and
// 0.099999994 stays below 0.1. NaN and the infinities are right-justified.
TEST(FreeformReal, FormsOfTheConventions) {
  const real_case cases[] = {
      {1.5f, "   1.500000    "},
      {0.5f, "  0.5000000    "},
      {0.0625f, "  6.2500000E-02"},
      {0.0f, "  0.0000000E+00"},
      {7136.0f, "   7136.000    "},
      {-1.5f, "  -1.500000    "},
      {0.1f, "  0.1000000    "},
      {5000.0f, "   5000.000    "},
      {1234567.0f, "   1234567.    "},
      {1.0E7f, "  1.0000000E+07"},
      {9999999.0f, "   9999999.    "},
      {-0.0625f, " -6.2500000E-02"},
      {1.0E21f, "  1.0000000E+21"},
      {1.0E-6f, "  1.0000000E-06"},
      // Boundaries of the fixed-point range, by the value rounded to 7 digits.
      {0.099999994f, "  9.9999994E-02"},
      {-0.1f, " -0.1000000    "},
      {999999.96f, "   999999.9    "},
      {9999999.5f, "  1.0000000E+07"},
      {-9999999.0f, "  -9999999.    "},
      {std::numeric_limits<float>::quiet_NaN(), "            NaN"},
      {std::numeric_limits<float>::infinity(), "       Infinity"},
      {-std::numeric_limits<float>::infinity(), "      -Infinity"},
  };
  // The streamed value names the input that failed.
  for (const auto& c : cases) EXPECT_EQ(freeform_record::format_real(c.value), c.expected) << c.value;
}

TEST(FreeformRecord, ItemsAndSeparation) {
  struct rec_case {
    freeform_record record;
    const char* expected;
  };
  // In these cases a text item is written after one blank, an integer right-justified in 12
  // columns and a real in 15. For example, " nb obs      " takes 13 columns and 7136 takes 12. A
  // record with no items is just "\n".
  rec_case cases[] = {
      {freeform_record() << "nb obs      " << 7136, " nb obs              7136\n"},
      {freeform_record() << 7136, "        7136\n"},
      {freeform_record() << "model:       " << "HIR.cdf", " model:       HIR.cdf\n"},
      {freeform_record() << 1 << "/" << 2, "           1 /           2\n"},
      {freeform_record() << 0.5f << "/" << 0.0625f, "  0.5000000     /  6.2500000E-02\n"},
      {freeform_record() << padded_text(6, "ab"), " ab    \n"},
      {freeform_record(), "\n"},
  };
  for (auto& c : cases) EXPECT_EQ(c.record.str(), c.expected);
}

TEST(FreeformRecord, WrapsAtEightyColumns) {
  freeform_record r;
  // Each integer takes 12 columns, so 6 take 72; a 7th would end at column 84, past 80.
  for (int k = 0; k < 7; ++k) r << k;  // 6 integers fill 72 columns; the 7th wraps
  ASSERT_EQ(r.lines().size(), 2u);
  EXPECT_EQ(r.lines()[0].size(), 72u);
  EXPECT_EQ(r.lines()[1], "           6");

  freeform_record t;
  t << std::string(70, 'a') << 5 << "xyz";  // 71 + 12 > 80: the number opens a line
  ASSERT_EQ(t.lines().size(), 2u);
  EXPECT_EQ(t.lines()[1], "           5 xyz");

  freeform_record longtext;
  // A text longer than a line is split: 79 + 79 + 42 = 200 characters, each line starting with one
  // blank.
  longtext << std::string(200, 'b');
  ASSERT_EQ(longtext.lines().size(), 3u);
  EXPECT_EQ(longtext.lines()[0], " " + std::string(79, 'b'));
  EXPECT_EQ(longtext.lines()[1], " " + std::string(79, 'b'));
  EXPECT_EQ(longtext.lines()[2], " " + std::string(42, 'b'));

  freeform_record texts;
  texts << std::string(70, 'a') << std::string(20, 'b');  // a text after a text that does not fit
  ASSERT_EQ(texts.lines().size(), 2u);
  EXPECT_EQ(texts.lines()[1], " " + std::string(20, 'b'));

  freeform_record after;
  // 12 + 76 = 88 > 80.
  after << 1 << std::string(75, 'c');  // does not fit after the number: a fresh line
  ASSERT_EQ(after.lines().size(), 2u);
  EXPECT_EQ(after.lines()[1], " " + std::string(75, 'c'));
}

TEST(FixedRecord, FieldsAndOverflow) {
  struct fixed_case {
    std::string got;
    const char* expected;
  };
  // Overflow fills the whole width with '*': 123456 needs 6 of 5 columns. When there is no room
  // for it, the leading zero is dropped, as in ".250" in 4 columns. -1000.000 needs 9 of 8
  // columns.
  const fixed_case cases[] = {
      {render_fixed({fixed_field::integer(42, 5)}), "   42"},
      {render_fixed({fixed_field::integer(-7, 3)}), " -7"},
      {render_fixed({fixed_field::integer(123456, 5)}), "*****"},
      {render_fixed({fixed_field::real(0.25f, 8, 3)}), "   0.250"},
      {render_fixed({fixed_field::real(1.0f, 8, 3)}), "   1.000"},
      {render_fixed({fixed_field::real(-1.0f, 4, 1)}), "-1.0"},
      {render_fixed({fixed_field::real(0.1f, 4, 1)}), " 0.1"},
      {render_fixed({fixed_field::real(0.25f, 4, 3)}), ".250"},
      {render_fixed({fixed_field::real(-0.25f, 5, 3)}), "-.250"},
      {render_fixed({fixed_field::real(10000.0f, 8, 3)}), "********"},
      {render_fixed({fixed_field::real(-1000.0f, 8, 3)}), "********"},
      {render_fixed({fixed_field::real(9999.999f, 8, 3)}), "9999.999"},
      {render_fixed({fixed_field::real(0.0f, 8, 2)}), "    0.00"},
      {render_fixed({fixed_field::real(std::nanf(""), 8, 2)}), "     NaN"},
      // As Fortran F editing writes them: the sign of a value rounded to
      // zero is kept, exact ties go to the even digit, and an infinity
      // shortens to fit.
      {render_fixed({fixed_field::real(-0.0004f, 8, 3)}), "  -0.000"},
      {render_fixed({fixed_field::real(-0.0f, 8, 3)}), "  -0.000"},
      {render_fixed({fixed_field::real(-0.9996f, 5, 3)}), "*****"},
      {render_fixed({fixed_field::real(0.0625f, 8, 3)}), "   0.062"},
      {render_fixed({fixed_field::real(0.375f, 8, 2)}), "    0.38"},
      {render_fixed({fixed_field::real(-std::numeric_limits<float>::infinity(), 8, 3)}), "    -Inf"},
      {render_fixed({fixed_field::real(-std::numeric_limits<float>::infinity(), 9, 3)}), "-Infinity"},
      {render_fixed({fixed_field::real(std::numeric_limits<float>::infinity(), 3, 1)}), "Inf"},
      {render_fixed({fixed_field::text("abc", 6)}), "   abc"},
      {render_fixed({fixed_field::text("abcdefgh", 5)}), "abcde"},
      {render_fixed({fixed_field::literal("label "), fixed_field::integer(123, 6), fixed_field::literal(",")}),
       "label    123,"},
  };
  // Streaming the expected text tells the cases apart, since the calls have already run when the
  // array is built.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.expected;
}

// A layout with literals before, between and after the fields that take a
// value, and a text field last.
constexpr std::array label_layout{fixed_column::literal("label "), fixed_column::integer("x", 6),
                                  fixed_column::literal(","),      fixed_column::real("v", 4, 1),
                                  fixed_column::literal(";"),      fixed_column::text("t", 3)};

TEST(FixedRecord, LayoutRendersItsLiteralsAndOneValuePerField) {
  // The arguments follow the value fields in order: integer, real, text. Literals take no
  // argument, and "abcd" is cut to the text field's 3 columns.
  EXPECT_EQ(render_fixed<label_layout>(123, -1.0f, std::string_view("abcd")), "label    123,-1.0;abc");
  // -1234567 cannot fit in 6 columns, so it becomes stars; the empty text becomes 3 blanks.
  EXPECT_EQ(render_fixed<label_layout>(-1234567LL, 0.1f, std::string_view("")), "label ******, 0.1;   ");
}

TEST(FixedRecord, LayoutColumnsCountFromOneOverTheLiterals) {
  struct columns_case {
    const char* name;
    int first, last;
  };
  // "label " takes columns 1 to 6, so x takes 7 to 12, "," takes 13, v takes 14 to 17, ";" takes
  // 18 and t takes 19 to 21.
  const columns_case cases[] = {{"x", 7, 12}, {"v", 14, 17}, {"t", 19, 21}};
  for (const columns_case& c : cases) {
    const fixed_columns got = columns_of(label_layout, c.name);
    EXPECT_EQ(got.first, c.first) << c.name;
    EXPECT_EQ(got.last, c.last) << c.name;
  }
  // 6 + 6 + 1 + 4 + 1 + 3 = 21, checked at compile time, so columns_of and record_width also work
  // in constant expressions.
  static_assert(record_width(label_layout) == 21);
  static_assert(columns_of(label_layout, "t").last == record_width(label_layout));
  // Names are looked up among the fields that take a value, and must name
  // exactly one.
  EXPECT_THROW(columns_of(label_layout, "label "), std::invalid_argument);
  EXPECT_THROW(columns_of(label_layout, "y"), std::invalid_argument);
  constexpr std::array twice{fixed_column::integer("n", 2), fixed_column::integer("n", 3)};
  // Two fields with the same name make the lookup fail rather than pick one of them.
  EXPECT_THROW(columns_of(twice, "n"), std::invalid_argument);
}

TEST(RunStop, StopTextOnStandardErrorAndFilesFlushed) {
  const scratch_dir dir;
  const std::string path = dir.file("out.txt");
  auto r = run_in_child([&] {
    // The file is never closed or destroyed here, so "kept" can only reach the disk through the
    // flush done when the run stops.
    text_file* f = new text_file(path, text_file::disposition::replace);  // left open on purpose
    f->write_line("kept");
    stop_run("Stopped");
  });
  // stop_run ends the child with status 1 and writes its text, followed by a newline, to standard
  // error.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Stopped\n");
  // The file is read back in the parent after the child has ended.
  text_file in(path, text_file::disposition::old_file);
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "kept");
}

TEST(RunStop, MissingFileIsAPlatformErrorWithErrno) {
  // Opening a missing file with old_file disposition ends the run with errno as status, here
  // ENOENT; the message names the path and the system's error text.
  auto r = run_in_child([] { text_file f("/nonexistent-dir/data.csv", text_file::disposition::old_file); });
  EXPECT_EQ(r.status, ENOENT);
  EXPECT_NE(r.err.find("/nonexistent-dir/data.csv"), std::string::npos);
  EXPECT_NE(r.err.find("No such file"), std::string::npos);
}

}  // namespace
