/*
 * Builds list-directed records as a growing list of lines. Each item is formatted, and then
 * put_number or put_text appends it to the last line, or opens a new line when it would pass
 * record_width. last_was_text_ carries between calls whether a blank is due before a text. lines()
 * and str() give the result, which write_record sends to standard output or a text_file.
 */
#include "freeform_record.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include "padded_text.hpp"
#include "run_stop.hpp"
#include "text_file.hpp"

std::string freeform_record::format_integer(int value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%12d", value);
  return buf;
}

std::string freeform_record::format_real(float value) {
  char buf[64];
  if (std::isnan(value)) {
    std::snprintf(buf, sizeof buf, "%15s", "NaN");
    return buf;
  }
  if (std::isinf(value)) {
    std::snprintf(buf, sizeof buf, "%15s", value < 0 ? "-Infinity" : "Infinity");
    return buf;
  }
  const double v = value;  // exact widening: the rounding below is that of the float's value
  if (v != 0.0) {
    // The decimal exponent after rounding to 7 significant digits.
    char probe[64];
    // Rounding to 7 significant digits can raise the exponent, so it is read from the rounded
    // text. A float near 123.4567 gives exponent 2, hence 4 decimals, "123.4567".
    std::snprintf(probe, sizeof probe, "%.6E", std::fabs(v));
    const int exponent = std::atoi(std::strchr(probe, 'E') + 1);
    if (exponent >= -1 && exponent <= 6) {
      const int decimals = 6 - exponent;
      char fixed[64];
      std::snprintf(fixed, sizeof fixed, "%.*f", decimals, v);
      std::string text = fixed;
      // At exponent 6, as in 1234567, no decimals are printed, so the point is added: "1234567."
      // in 11 columns, then 4 blanks.
      if (decimals == 0) text += '.';
      std::snprintf(buf, sizeof buf, "%11s    ", text.c_str());
      return buf;
    }
  }
  // Zero, and magnitudes outside the fixed-point range, reach this exponent form.
  std::snprintf(buf, sizeof buf, "%15.7E", v);
  return buf;
}

std::string& freeform_record::current() {
  if (lines_.empty()) lines_.emplace_back();
  return lines_.back();
}

void freeform_record::put_number(const std::string& field) {
  std::string& line = current();
  // A number is never split. Six integers fill 72 columns, and a seventh would reach 84, so it
  // opens a new line, unless the line is still empty.
  if (!line.empty() && line.size() + field.size() > record_width) lines_.emplace_back();
  lines_.back() += field;
  last_was_text_ = false;
}

void freeform_record::put_text(std::string_view text) {
  std::string& line = current();
  const bool needs_blank = line.empty() || !last_was_text_;
  const std::size_t width = text.size() + (needs_blank ? 1 : 0);
  if (!line.empty() && line.size() + width > record_width) {
    lines_.emplace_back();
  }
  if (lines_.back().empty() || !last_was_text_) lines_.back() += ' ';
  // Continue an over-long text over fresh lines, each after one blank.
  while (lines_.back().size() + text.size() > record_width) {
    const std::size_t room = record_width - lines_.back().size();
    lines_.back() += text.substr(0, room);
    text.remove_prefix(room);
    lines_.emplace_back(" ");
  }
  lines_.back() += text;
  last_was_text_ = true;
}

freeform_record& freeform_record::operator<<(int value) {
  put_number(format_integer(value));
  return *this;
}

freeform_record& freeform_record::operator<<(float value) {
  put_number(format_real(value));
  return *this;
}

freeform_record& freeform_record::operator<<(std::string_view text) {
  put_text(text);
  return *this;
}

freeform_record& freeform_record::operator<<(const padded_text& text) {
  put_text(text.view());
  return *this;
}

const std::vector<std::string>& freeform_record::lines() const {
  // An empty record still has one line, so writing it yields a blank line.
  static const std::vector<std::string> one_empty{std::string()};
  return lines_.empty() ? one_empty : lines_;
}

std::string freeform_record::str() const {
  std::string out;
  for (const std::string& line : lines()) {
    out += line;
    out += '\n';
  }
  return out;
}

void write_record(const freeform_record& record) {
  const std::string text = record.str();
  write_standard_output(text);
}

void write_record(text_file& file, const freeform_record& record) {
  for (const std::string& line : record.lines()) file.write_line(line);
}
