// Free-form (list-directed) records: messages, progress lines, the run log
// and the report.
//
// A record is a line of at most 80 columns; items follow one another:
//  - a whole number takes 12 columns, right-justified;
//  - a single-precision real takes 15 columns: when its magnitude, rounded
//    to 7 significant digits, lies in [0.1, 1.0E7) it is written in
//    fixed-point form with 7 significant digits in 11 columns followed by
//    4 blanks, otherwise (zero included) in exponent form d.dddddddE+xx;
//    a NaN is written as "NaN" and an infinity as "Infinity" or "-Infinity",
//    right-justified in the 15 columns;
//  - a text is written as given, preceded by one blank when it opens the
//    record or follows a number; two texts in a row are not separated.
// An item that does not fit into the rest of the 80 columns opens a new
// line; a text longer than a fresh line goes on over the following lines,
// each again after one blank.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class padded_text;
class text_file;

class freeform_record {
public:
  static constexpr std::size_t record_width = 80;

  freeform_record& operator<<(int value);
  freeform_record& operator<<(float value);
  freeform_record& operator<<(std::string_view text);
  freeform_record& operator<<(const char* text) { return *this << std::string_view(text); }
  freeform_record& operator<<(const std::string& text) { return *this << std::string_view(text); }
  // A padded text is written at its full length, trailing blanks included.
  freeform_record& operator<<(const padded_text& text);

  // The lines of the record, without line ends.
  const std::vector<std::string>& lines() const;
  // The lines joined, each ended by a newline.
  std::string str() const;

  // The 15-column form of one real, and the 12-column form of one integer.
  static std::string format_real(float value);
  static std::string format_integer(int value);

private:
  void put_number(const std::string& field);
  void put_text(std::string_view text);
  std::string& current();

  std::vector<std::string> lines_;
  bool last_was_text_ = false;
};

// Writes one record to standard output.
void write_record(const freeform_record& record);
// Writes one record to a text file opened by the system.
void write_record(text_file& file, const freeform_record& record);
