// Fixed-column records: the lines of the output files and the per-station
// progress line. A record is a list of fields, each with its kind and width
// (and decimals for reals), rendered without separators or leading blank.
//  - integer, w columns: right-justified, minus sign when negative;
//  - real, w columns with d decimals: rounded to d decimals, right-justified,
//    a 0 before the point when the magnitude is below 1 and the width has
//    room for it; a NaN is written "NaN" right-justified;
//  - text, w columns: a shorter text right-justified, a longer one cut to
//    its first w characters.
// A number that does not fit its field is written as w asterisks.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

struct fixed_field {
  enum class kind { integer, real, text };
  kind what;
  int width;
  int decimals = 0;
  long long int_value = 0;
  double real_value = 0.0;
  std::string_view text_value{};

  static fixed_field integer(long long v, int w) { return {kind::integer, w, 0, v, 0.0, {}}; }
  static fixed_field real(float v, int w, int d) { return {kind::real, w, d, 0, v, {}}; }
  static fixed_field text(std::string_view t, int w) { return {kind::text, w, 0, 0, 0.0, t}; }
  // A text written at exactly its own width.
  static fixed_field literal(std::string_view t) { return {kind::text, static_cast<int>(t.size()), 0, 0, 0.0, t}; }
};

std::string render_fixed(std::initializer_list<fixed_field> fields);
void append_fixed(std::string& out, const fixed_field& field);
