// Blank-padded text of a fixed length, the form in which every name, unit
// and title travels through the system.
//
// Assignment pads the value with blanks or cuts it to the text's own length;
// comparison ignores trailing blanks on both sides and is case-sensitive.
// A copy or a move takes the source's length and leaves the source as it
// was, so texts of one length keep their values through std::swap and
// std::sort; texts of different lengths exchanged that way take each
// other's values cut or padded to their own lengths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class padded_text {
public:
  // An empty text of length 0.
  padded_text() = default;
  // A text of `length` characters holding `value`, padded or cut.
  padded_text(std::size_t length, std::string_view value);
  // A text whose length is that of `value` (a literal or a caller's string).
  padded_text(std::string_view value) : chars_(value) {}
  padded_text(const char* value) : chars_(value) {}
  padded_text(const std::string& value) : chars_(value) {}

  // Keeps this text's length: pads with blanks or cuts.
  padded_text& assign(std::string_view value);
  padded_text& operator=(std::string_view value) { return assign(value); }
  padded_text& operator=(const char* value) { return assign(value); }
  padded_text& operator=(const std::string& value) { return assign(value); }
  // Assignment between texts keeps the target's length as well.
  padded_text& operator=(const padded_text& other) { return assign(other.view()); }
  padded_text(const padded_text&) = default;
  // A move copies: the source keeps its value and its length. A moved-from
  // string may be empty, and since assignment keeps the target's length, a
  // text left at length 0 would take no value again; std::swap and
  // std::sort assign to texts they have moved from.
  padded_text(padded_text&& other) : chars_(other.chars_) {}
  padded_text& operator=(padded_text&& other) { return assign(other.view()); }

  std::size_t length() const { return chars_.size(); }
  // The whole text, trailing blanks included.
  std::string_view view() const { return chars_; }
  // The text without its trailing blanks.
  std::string_view trimmed() const;
  // The first n characters (n at most the length).
  std::string_view first(std::size_t n) const { return view().substr(0, n); }

  char& operator[](std::size_t pos) { return chars_[pos]; }
  char operator[](std::size_t pos) const { return chars_[pos]; }

  friend bool operator==(const padded_text& a, const padded_text& b) {
    return same_text(a.view(), b.view());
  }
  friend bool operator==(const padded_text& a, std::string_view b) { return same_text(a.view(), b); }
  // A literal or a string reaches both overloads above through a
  // conversion, which makes the choice ambiguous; these take it as is.
  friend bool operator==(const padded_text& a, const char* b) { return same_text(a.view(), b); }
  friend bool operator==(const padded_text& a, const std::string& b) { return same_text(a.view(), b); }

  // Equality of two texts with trailing blanks ignored.
  static bool same_text(std::string_view a, std::string_view b);
  // A view of `s` without its trailing blanks.
  static std::string_view trim_trailing(std::string_view s);

private:
  std::string chars_;
};
