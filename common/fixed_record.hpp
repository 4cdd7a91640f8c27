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
//
// A layout names the fields of one kind of record once (fixed_column:
// kind, width, decimals), and render_fixed<layout>(values...) writes a
// record of it from one value per field, checked against the layout when
// it compiles.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// One field of a layout: its kind, width and decimals, and the name of what
// it holds. A literal field is a text of the layout itself, written as is in
// as many columns as it has characters; every other field takes a value.
struct fixed_column {
  std::string_view name;
  fixed_field::kind what;
  int width;
  int decimals = 0;
  std::string_view literal_text{};
  bool is_literal = false;

  static constexpr fixed_column integer(std::string_view name, int w) { return {name, fixed_field::kind::integer, w}; }
  static constexpr fixed_column real(std::string_view name, int w, int d) {
    return {name, fixed_field::kind::real, w, d};
  }
  static constexpr fixed_column text(std::string_view name, int w) { return {name, fixed_field::kind::text, w}; }
  static constexpr fixed_column literal(std::string_view t) {
    return {{}, fixed_field::kind::text, static_cast<int>(t.size()), 0, t, true};
  }
};

// Columns first..last of a field, counted from 1, both included.
struct fixed_columns {
  int first;
  int last;
};

// The columns of the field `name` of a layout. A name that is no field of
// it, or more than one, throws std::invalid_argument (in a constant
// expression: does not compile).
template <std::size_t N>
constexpr fixed_columns columns_of(const std::array<fixed_column, N>& layout, std::string_view name) {
  int first = 1;
  int found = 0;
  fixed_columns at{0, 0};
  for (const fixed_column& c : layout) {
    if (!c.is_literal && c.name == name) {
      at = {first, first + c.width - 1};
      ++found;
    }
    first += c.width;
  }
  if (found != 1) throw std::invalid_argument("not the name of exactly one field of the layout");
  return at;
}

// Columns of a whole record of a layout.
template <std::size_t N>
constexpr int record_width(const std::array<fixed_column, N>& layout) {
  int width = 0;
  for (const fixed_column& c : layout) width += c.width;
  return width;
}

namespace fixed_layout_detail {

template <std::size_t N>
constexpr std::size_t value_count(const std::array<fixed_column, N>& layout) {
  std::size_t n = 0;
  for (const fixed_column& c : layout) n += c.is_literal ? 0 : 1;
  return n;
}

// Positions in the layout of the fields that take a value, in order.
template <const auto& layout>
constexpr auto value_fields() {
  std::array<std::size_t, value_count(layout)> at{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (!layout[i].is_literal) at[k++] = i;
  return at;
}

// Integers for integer fields, floats (the writers' single precision, never
// a double rounded on the way) for reals, texts for texts.
template <class V>
constexpr bool fits(fixed_field::kind k) {
  switch (k) {
    case fixed_field::kind::integer:
      return std::is_integral_v<V> && !std::is_same_v<V, bool>;
    case fixed_field::kind::real:
      return std::is_same_v<V, float>;
    case fixed_field::kind::text:
      return std::is_convertible_v<const V&, std::string_view>;
  }
  return false;
}

template <const auto& layout, class... Values, std::size_t... K>
constexpr bool all_fit(std::index_sequence<K...>) {
  constexpr auto at = value_fields<layout>();
  return ((K < at.size() && fits<Values>(layout[at[K]].what)) && ...);
}

template <class V>
fixed_field field_of(const fixed_column& c, const V& v) {
  if constexpr (std::is_same_v<V, float>)
    return fixed_field::real(v, c.width, c.decimals);
  else if constexpr (std::is_integral_v<V>)
    return fixed_field::integer(static_cast<long long>(v), c.width);
  else
    return fixed_field::text(std::string_view(v), c.width);
}

}  // namespace fixed_layout_detail

// One record of `layout`: the values of its fields that are not literals,
// in their order.
template <const auto& layout, class... Values>
std::string render_fixed(const Values&... values) {
  namespace detail = fixed_layout_detail;
  static_assert(detail::value_count(layout) == sizeof...(Values), "one value for each field that is not a literal");
  static_assert(detail::all_fit<layout, Values...>(std::index_sequence_for<Values...>{}),
                "an integer for an integer field, a float for a real, a text for a text");
  static constexpr auto at = detail::value_fields<layout>();
  std::array<fixed_field, layout.size()> fields{};
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (layout[i].is_literal) fields[i] = fixed_field::literal(layout[i].literal_text);
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    ((fields[at[K]] = detail::field_of(layout[at[K]], values)), ...);
  }(std::index_sequence_for<Values...>{});
  std::string out;
  for (const fixed_field& f : fields) append_fixed(out, f);
  return out;
}
