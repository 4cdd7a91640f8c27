// Free-form (list-directed) reading of records from a text file.
//
// A read starts at the beginning of a line and takes values until every item
// has one; a line that ends first is continued by the next line or lines.
// The rest of the last line used is ignored: the next read starts on the
// following line.
//  - Values are separated by a comma (blanks around it allowed), by one or
//    more blanks, or by the end of a line; a tab counts as a blank.
//  - A text is enclosed in apostrophes or double quotes (it may then hold
//    blanks, commas and slashes, and go on over lines; the enclosing
//    character written twice stands for one), or written bare, ending at the
//    first blank, comma, slash or line end. It is padded or cut to its
//    target's length.
//  - An integer is optionally signed digits; a real may be written as an
//    integer, with a decimal point, or with an exponent (E or D).
//  - An empty value (nothing between two commas, or a comma opening the
//    record) leaves its target as it was; a slash ends the record and leaves
//    the targets not yet read as they were.
//  - r*v stands for r times the value v, r* for r empty values.
// A value that cannot be read as its target's type ends the run with a
// message naming the file and the line (stop_input_error, status 1); the
// message quotes the value with every byte that is not printable ASCII
// written as \xHH.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

class padded_text;
class text_file;

namespace obsmatch {

// One target of a free-form read, with a label for messages.
class freeform_item {
public:
  static freeform_item integer(int& target, std::string_view label) { return {&target, label}; }
  static freeform_item real(float& target, std::string_view label) { return {&target, label}; }
  static freeform_item text(padded_text& target, std::string_view label) { return {&target, label}; }

  std::variant<int*, float*, padded_text*> target;
  std::string_view label;

private:
  freeform_item(std::variant<int*, float*, padded_text*> t, std::string_view l) : target(t), label(l) {}
};

class freeform_reader {
public:
  explicit freeform_reader(text_file& file) : file_(file) {}

  // Passes over one line whatever it holds; false at the end of the file.
  bool skip_line();

  // Reads the next record into `items`. True when the record is complete
  // (every item read, or a slash met); false when the file ends first, in
  // which case the values read so far stay in their targets.
  bool read(std::span<const freeform_item> items);

private:
  struct value {
    int repeat = 1;
    bool empty = false;  // r*: r empty values
    bool quoted = false;
    std::string text;
    long line = 0;
  };

  bool skip_blanks();
  bool scan_value(value& v);
  bool scan_quoted(value& v);
  void store(const freeform_item& item, std::size_t index, const value& v) const;
  [[noreturn]] void malformed(const value& v, std::size_t index, const freeform_item& item,
                              std::string_view problem) const;
  [[noreturn]] void malformed_repeat(const value& v) const;

  text_file& file_;
  std::string line_;
  std::size_t pos_ = 0;
};

}  // namespace obsmatch
