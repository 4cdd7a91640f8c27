/*
 * Tests freeform_reader on small files written into a scratch directory. Each read fills three
 * targets through items() and reports whether a full record was found. Targets keep their values
 * between reads, so a case's expected states are cumulative. Malformed input ends the process, so
 * those cases run in a child and check its exit status and standard error.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "freeform_reader.hpp"
#include "netcdf_fixture.hpp"
#include "padded_text.hpp"
#include "reader_fixture.hpp"
#include "text_file.hpp"

namespace obsmatch {
namespace {

using testing_support::write_text;

// Three targets: an integer, a real and a text of 8 characters.
struct targets {
  // Starting values 7, 8.5 and "old" let a case see which targets an empty value or a short record
  // leaves untouched.
  int n = 7;
  float v = 8.5f;
  padded_text s{8, "old"};
  // Item order fixes which value fills which target. The names given here appear as "(n)" and
  // "(v)" in the error messages.
  std::array<freeform_item, 3> items() {
    return {freeform_item::integer(n, "n"), freeform_item::real(v, "v"), freeform_item::text(s, "s")};
  }
};

// State after one read: the read's return value, then the three targets.
struct expected_read {
  bool complete;
  int n;
  float v;
  const char* s;
};

struct read_case {
  const char* name;
  const char* text;
  std::vector<expected_read> reads;  // then the next read finds the end of the file
};

TEST(FreeformReader, ReadingRules) {
  const read_case cases[] = {
      {"commas", "1,2.5,abc\n", {{true, 1, 2.5f, "abc"}}},
      {"blanks and tabs", "  1   2.5 \t abc  \n", {{true, 1, 2.5f, "abc"}}},
      {"commas with blanks", "1 , 2.5 ,abc\n", {{true, 1, 2.5f, "abc"}}},
      {"over several lines", "1\n2.5,\n\n   abc\n", {{true, 1, 2.5f, "abc"}}},
      {"quoted with blank comma slash", "1,2.5,'a b,c/d'\n", {{true, 1, 2.5f, "a b,c/d"}}},
      {"double quotes doubled", "1,2.5,\"s \"\"x\"\"\"\n", {{true, 1, 2.5f, "s \"x\""}}},
      {"apostrophes doubled", "1,2.5,'don''t'\n", {{true, 1, 2.5f, "don't"}}},
      {"quoted over two lines", "1,2.5,'ab\ncd'\n", {{true, 1, 2.5f, "abcd"}}},
      {"text cut to its length", "1,2.5,abcdefghijk\n", {{true, 1, 2.5f, "abcdefgh"}}},
      {"bare text ends at a slash", "1,2.5,ab/cd\n3,4,ef\n", {{true, 1, 2.5f, "ab"}, {true, 3, 4.0f, "ef"}}},
      {"extra values ignored", "1,2.5,abc,extra 9\n2,3,def\n", {{true, 1, 2.5f, "abc"}, {true, 2, 3.0f, "def"}}},
      {"empty values keep the targets", ",,xyz\n1,,\n", {{true, 7, 8.5f, "xyz"}, {false, 1, 8.5f, "xyz"}}},
      {"comma after a line end is no empty value", "1,\n2,xyz\n", {{true, 1, 2.0f, "xyz"}}},
      {"empty value on a new line", "1,\n,xyz\n", {{true, 1, 8.5f, "xyz"}}},
      {"slash ends the record", "1/ 2.5 abc\n/\n5 6 g\n", {{true, 1, 8.5f, "old"}, {true, 1, 8.5f, "old"}, {true, 5, 6.0f, "g"}}},
      {"repeated value", "2*5,abc\n", {{true, 5, 5.0f, "abc"}}},
      {"repeated empty values", "2*,abc\n1 2*\n9,9,next\n",
       {{true, 7, 8.5f, "abc"}, {true, 1, 8.5f, "abc"}, {true, 9, 9.0f, "next"}}},
      {"repeated quoted text", "1 2 2*'q r'\n", {{true, 1, 2.0f, "q r"}}},
      {"real forms", "1,-.5e-3,a\n+2,5.,b\n-3,1.5D2,c\n4,+7,d\n5,1E+05,e\n6,2e-50,f\n",
       {{true, 1, -0.0005f, "a"}, {true, 2, 5.0f, "b"}, {true, -3, 150.0f, "c"}, {true, 4, 7.0f, "d"},
        {true, 5, 1.0E5f, "e"}, {true, 6, 0.0f, "f"}}},
      {"incomplete last record", "1,2\n", {{false, 1, 2.0f, "old"}}},
      {"unclosed quote at the end", "1,2,'abc\n", {{false, 1, 2.0f, "old"}}},
      {"empty file", "", {{false, 7, 8.5f, "old"}}},
  };
  // Each case gets a fresh file, reader and targets, and the targets carry over from read to read.
  // In "empty values keep the targets", the second read of "1,," sets only n. It keeps 8.5 and
  // "xyz" from the first read and returns false, because the file ends before a third value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    write_text(dir.file("t.csv"), c.text);
    text_file file(dir.file("t.csv"), text_file::disposition::old_file);
    freeform_reader reader(file);
    targets t;
    for (const auto& r : c.reads) {
      EXPECT_EQ(reader.read(t.items()), r.complete);
      EXPECT_EQ(t.n, r.n);
      EXPECT_EQ(t.v, r.v);
      EXPECT_EQ(t.s.trimmed(), std::string_view(r.s));
    }
    // A final incomplete read has already met the end of the file. Only after a complete one is a
    // further read expected to return false.
    if (c.reads.back().complete) {
      EXPECT_FALSE(reader.read(t.items()));
    }
    file.close();
  }
}

// skip_line drops the rest of the line even inside an open quote, so the header's quote does not
// swallow the next record. At the end of the file it returns false.
TEST(FreeformReader, SkipLine) {
  scratch_dir dir;
  write_text(dir.file("t.csv"), "a header, with 'an open quote\n1 2 x\n");
  text_file file(dir.file("t.csv"), text_file::disposition::old_file);
  freeform_reader reader(file);
  targets t;
  EXPECT_TRUE(reader.skip_line());
  EXPECT_TRUE(reader.read(t.items()));
  EXPECT_EQ(t.s.trimmed(), "x");
  EXPECT_FALSE(reader.skip_line());
  file.close();
}

TEST(FreeformReader, MalformedValueEndsTheRun) {
  using namespace std::string_literals;
  struct bad_case {
    std::string text;
    const char* message;  // after the head of the message
  };
  const bad_case cases[] = {
      {"1x,2,a\n", "t.csv, line 1: value 1 (n) \"1x\" is not an integer\n"},
      {"1.0,2,a\n", "t.csv, line 1: value 1 (n) \"1.0\" is not an integer\n"},
      {"99999999999,2,a\n", "t.csv, line 1: value 1 (n) \"99999999999\" is not an integer\n"},
      {"'1',2,a\n", "t.csv, line 1: value 1 (n) \"1\" is not an integer\n"},
      {"\n\n1,2.5.1,a\n", "t.csv, line 3: value 2 (v) \"2.5.1\" is not a real number\n"},
      {"1,e5,a\n", "t.csv, line 1: value 2 (v) \"e5\" is not a real number\n"},
      {"1,\n\nnorth,a\n", "t.csv, line 3: value 2 (v) \"north\" is not a real number\n"},
      {"1,1e39,a\n", "t.csv, line 1: value 2 (v) \"1e39\" is out of the range of a real\n"},
      {"1,0*2,a\n", "t.csv, line 1: repeat count \"0*\" is not a positive integer\n"},
      {"1,2,'ab'c\n", "t.csv, line 1: text after the closing quote of \"ab\"\n"},
      // Bytes that are not printable are shown escaped, never as they are.
      {"1\0x,2,a\n"s, "t.csv, line 1: value 1 (n) \"1\\x00x\" is not an integer\n"},
      {"1,\x7f\x1b[2J\xff\xfe,a\n", "t.csv, line 1: value 2 (v) \"\\x7F\\x1B[2J\\xFF\\xFE\" is not a real number\n"},
      {"1,2,'a\rb\x80'c\n", "t.csv, line 1: text after the closing quote of \"a\\x0Db\\x80\"\n"},
      {"1,2\x01.5,a\n", "t.csv, line 1: value 2 (v) \"2\\x01.5\" is not a real number\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    scratch_dir dir;
    write_text(dir.file("t.csv"), c.text);
    // The reader ends the process on a malformed value, so it runs in a child process. Changing
    // into the directory makes the message name the file as plain "t.csv". Exit code 99 keeps a
    // failed chdir apart from the expected status 1.
    const child_result r = run_in_child([&] {
      if (chdir(dir.path().c_str()) != 0) std::_Exit(99);
      text_file file("t.csv", text_file::disposition::old_file);
      freeform_reader reader(file);
      targets t;
      reader.read(t.items());
    });
    EXPECT_EQ(r.status, 1);
    // Standard error must hold exactly the common failure head followed by the case's message.
    EXPECT_EQ(r.err, failure_head() + c.message);
  }
}

}  // namespace
}  // namespace obsmatch
