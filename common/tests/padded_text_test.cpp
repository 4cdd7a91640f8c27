// The blank-padded text type: its length rules on construction, assignment,
// copies and moves, and its comparisons, as the standard algorithms and
// containers use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "padded_text.hpp"

namespace {

// Texts as "[value]" each, so that lengths and trailing blanks show.
std::string shown(std::initializer_list<const padded_text*> texts) {
  // Each text is put between brackets and read through view(), so trailing blanks stay visible;
  // "ab" at length 5 shows as "[ab   ]".
  std::string s;
  for (const padded_text* t : texts) s += "[" + std::string(t->view()) + "]";
  return s;
}
// The same bracketing over a vector, in element order, for the sort and push_back cases where
// order and each length matter.
std::string shown(const std::vector<padded_text>& texts) {
  std::string s;
  for (const padded_text& t : texts) s += "[" + std::string(t.view()) + "]";
  return s;
}
// Turns comparison results into text, so every case returns a string and is checked by one
// EXPECT_EQ.
std::string shown(bool b) { return b ? "true" : "false"; }

// One case: a label for the trace, a lambda that builds texts and shows them, and the string it
// must produce.
struct text_case {
  const char* what;
  std::function<std::string()> run;
  std::string expected;
};

TEST(PaddedText, LengthRulesAndComparisons) {
  const text_case cases[] = {
      {"a length given: the value is cut", [] {
         // The value is longer than the given length 5, so only its first five characters "abcde"
         // are kept.
         const padded_text t(5, "abcdefg");
         return shown({&t});
       }, "[abcde]"},
      {"assignment pads to the target's length", [] {
         padded_text t(5, "abcdefg");
         // t keeps length 5: "ab" gets three blanks added.
         t = "ab";
         return shown({&t});
       }, "[ab   ]"},
      {"trimmed drops the trailing blanks", [] { return std::string(padded_text(5, "ab").trimmed()); }, "ab"},
      {"assignment between texts keeps the target's length", [] {
         const padded_text t(5, "ab");
         padded_text copy(3, "");
         // copy keeps its own length 3, so t's "ab   " becomes "ab ".
         copy = t;
         return shown({&copy});
       }, "[ab ]"},
      {"a copy takes the source's length", [] {
         const padded_text t(5, "ab");
         // Copy construction has no length of its own, so copy takes t's 5.
         const padded_text copy(t);
         return shown({&copy});
       }, "[ab   ]"},
      {"texts of other lengths are equal up to trailing blanks",
       [] { return shown(padded_text(5, "ab") == padded_text(9, "ab")); }, "true"},
      {"comparison is case-sensitive", [] { return shown(padded_text(5, "ab") == padded_text("Ab")); }, "false"},
      {"a leading blank counts", [] { return shown(padded_text(5, "ab") == padded_text(" ab")); }, "false"},
      // Each comparison with a literal or a string as std::string_view does.
      {"== a literal", [] { return shown(padded_text(4, "K") == "K"); }, "true"},
      {"== a literal with trailing blanks", [] { return shown(padded_text(4, "K") == "K  "); }, "true"},
      {"== a literal of another case", [] { return shown(padded_text(4, "K") == "k"); }, "false"},
      {"a literal == a text", [] { return shown("K" == padded_text(4, "K")); }, "true"},
      {"!= a literal", [] { return shown(padded_text(4, "K") != "degC"); }, "true"},
      {"== a std::string", [] { return shown(padded_text(4, "K") == std::string("K")); }, "true"},
      {"== an empty literal, for an all-blank text", [] { return shown(padded_text(4, "") == ""); }, "true"},
      {"std::swap of two 8-character texts exchanges the values", [] {
         padded_text a(8, "first");
         padded_text b(8, "second");
         // Both have length 8, so only values move: "second" gets 2 blanks and "first" gets 3.
         std::swap(a, b);
         return shown({&a, &b});
       }, "[second  ][first   ]"},
      {"std::sort of four 4-character texts keeps all four", [] {
         std::vector<padded_text> v{padded_text(4, "d"), padded_text(4, "b"), padded_text(4, "c"),
                                    padded_text(4, "a")};
         // The comparison uses the padded views; all four have length 4, so the order is the
         // letter order.
         std::sort(v.begin(), v.end(), [](const padded_text& x, const padded_text& y) { return x.view() < y.view(); });
         return shown(v);
       }, "[a   ][b   ][c   ][d   ]"},
      {"a text moved from keeps its value and its length", [] {
         padded_text a(8, "value");
         // a is still read after the move; the expected "[value   ]" requires it to keep both
         // value and length 8.
         const padded_text b(std::move(a));
         return shown({&a, &b});
       }, "[value   ][value   ]"},
      {"a text moved from, then assigned again, holds the new value", [] {
         padded_text a(8, "value");
         const padded_text b(std::move(a));
         // The moved-from a still has length 8, so "new" is padded with 5 blanks.
         a = "new";
         return shown({&a, &b});
       }, "[new     ][value   ]"},
      {"a move assignment keeps the target's length and the source", [] {
         padded_text a(6, "source");
         padded_text b(3, "");
         // b keeps length 3 and cuts "source" to "sou"; a stays unchanged.
         b = std::move(a);
         return shown({&a, &b});
       }, "[source][sou]"},
      {"a growing vector keeps every value", [] {
         std::vector<padded_text> v;
         // Repeated push_back makes the vector reallocate; "three" fills the 5 columns exactly,
         // the others are padded.
         for (const char* s : {"one", "two", "three", "four", "five"}) v.push_back(padded_text(5, s));
         return shown(v);
       }, "[one  ][two  ][three][four ][five ]"},
  };
  for (const auto& c : cases) {
    // Names the failing case in the message, since every case shares the one EXPECT_EQ below.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run(), c.expected);
  }
}

}  // namespace
