/*
 * Turns fixed_field values into record text: append_fixed chooses the form by kind and appends it,
 * and render_fixed joins a list of fields in order with nothing between them. Numbers pass through
 * append_right, so one that is too wide becomes asterisks, while a text is cut to its width
 * instead.
 */
#include "fixed_record.hpp"

#include <cmath>
#include <cstdio>

namespace {

void append_right(std::string& out, std::string_view text, int width) {
  // A number wider than its field, such as 1234 in 3 columns, becomes *** rather than being cut.
  if (static_cast<int>(text.size()) > width) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out += text;
}

std::string real_text(double v, int width, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) {
    std::string inf = v < 0 ? "-Infinity" : "Infinity";
    // If even the short form is too wide, append_right turns it into asterisks.
    if (static_cast<int>(inf.size()) > width) inf = v < 0 ? "-Inf" : "Inf";
    return inf;
  }
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string text = buf;
  // For example, 0.5 with 3 decimals in 4 columns: "0.500" becomes ".500", and -0.5 in 5 columns
  // becomes "-.500".
  if (static_cast<int>(text.size()) > width) {
    // Without room for it, the 0 before the point is left out.
    const bool negative = text[0] == '-';
    const std::size_t digit = negative ? 1 : 0;
    if (text.size() > digit + 1 && text[digit] == '0' && text[digit + 1] == '.') text.erase(digit, 1);
  }
  return text;
}

}  // namespace

void append_fixed(std::string& out, const fixed_field& field) {
  switch (field.what) {
    case fixed_field::kind::integer:
      append_right(out, std::to_string(field.int_value), field.width);
      break;
    case fixed_field::kind::real:
      append_right(out, real_text(field.real_value, field.width, field.decimals), field.width);
      break;
    case fixed_field::kind::text: {
      std::string_view t = field.text_value;
      if (static_cast<int>(t.size()) > field.width) t = t.substr(0, static_cast<std::size_t>(field.width));
      out.append(static_cast<std::size_t>(field.width) - t.size(), ' ');
      out += t;
      break;
    }
  }
}

std::string render_fixed(std::initializer_list<fixed_field> fields) {
  std::string out;
  for (const fixed_field& f : fields) append_fixed(out, f);
  return out;
}
