/*
 * Keeps each text's length fixed once it is made: the sized constructor starts from blanks, and
 * assign rebuilds a string of that length, so a length-0 text takes no value. Comparisons strip
 * trailing blanks only, not other whitespace.
 */
#include "padded_text.hpp"

padded_text::padded_text(std::size_t length, std::string_view value) : chars_(length, ' ') {
  assign(value);
}

padded_text& padded_text::assign(std::string_view value) {
  const std::size_t n = chars_.size();
  const std::size_t take = value.size() < n ? value.size() : n;
  // `value` may alias this text, so copy through a temporary.
  std::string fresh(n, ' ');
  fresh.replace(0, take, value.substr(0, take));
  chars_.swap(fresh);
  return *this;
}

std::string_view padded_text::trim_trailing(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return s.substr(0, end);
}

std::string_view padded_text::trimmed() const { return trim_trailing(view()); }

bool padded_text::same_text(std::string_view a, std::string_view b) {
  return trim_trailing(a) == trim_trailing(b);
}
