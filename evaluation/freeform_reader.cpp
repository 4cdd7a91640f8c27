/*
 * Reads list-directed records. read fetches a line, then repeats three steps: skip_blanks, an
 * optional comma after the previous value, and scan_value, which takes an optional repeat prefix
 * and then a quoted or bare text. Each scanned value is spread over `repeat` items, and store
 * converts it into the item's int, float or padded_text target. All helpers share the current
 * line_ and the position pos_ in it; skip_blanks and scan_quoted replace line_ when they run past
 * its end. A value that cannot be converted goes through malformed or malformed_repeat, which end
 * the run instead of returning.
 */
#include "freeform_reader.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "padded_text.hpp"
#include "run_stop.hpp"
#include "text_file.hpp"

namespace obsmatch {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Characters that end a bare value.
bool ends_bare_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

// Counts consecutive digits starting at `from`; gives 0 when `from` is at or past the end.
std::size_t count_digits(std::string_view s, std::size_t from) {
  std::size_t n = 0;
  while (from + n < s.size() && is_digit(s[from + n])) ++n;
  return n;
}

// Optionally signed digits that fit a 4-byte integer.
bool parse_integer(std::string_view s, int& out) {
  std::size_t p = 0;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  // A bare sign, or any non-digit after the sign, is rejected, so "+" and "12a" both fail.
  if (p == s.size() || count_digits(s, p) != s.size() - p) return false;
  long long v = 0;
  for (; p < s.size(); ++p) {
    v = v * 10 + (s[p] - '0');
    // The limit is INT_MAX + 1 so that "-2147483648" gets through here and the range check below
    // decides. Stopping early also keeps v from overflowing on a long run of digits.
    if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
  out = static_cast<int>(v);
  return true;
}

// [sign] (digits [. [digits]] | . digits) [(E|e|D|d) [sign] digits], within
// the range of a single-precision real.
enum class real_form { ok, malformed, out_of_range };

real_form parse_real(std::string_view s, float& out) {
  std::size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  const std::size_t whole = count_digits(s, p);
  p += whole;
  std::size_t fraction = 0;
  if (p < s.size() && s[p] == '.') {
    ++p;
    fraction = count_digits(s, p);
    p += fraction;
  }
  // A lone sign or a lone "." has no digits and is malformed; "5." and ".5" are accepted.
  if (whole + fraction == 0) return real_form::malformed;
  // Only the mantissa is copied. The exponent letter is written as 'E', so strtof reads "1.5D3" as
  // "1.5E3".
  std::string text(s.substr(0, p));
  if (p < s.size()) {
    const char letter = s[p];
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return real_form::malformed;
    text += 'E';
    ++p;
    const std::size_t sign_at = p;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    const std::size_t exponent = count_digits(s, p);
    // The exponent needs at least one digit and must end the value, so "1E" and "1E3x" are
    // malformed.
    if (exponent == 0 || p + exponent != s.size()) return real_form::malformed;
    text += s.substr(sign_at);
  }
  errno = 0;
  const float v = std::strtof(text.c_str(), nullptr);
  // Overflow gives infinity and is reported. An underflow to zero or a denormal is accepted,
  // because errno is not examined.
  if (std::isinf(v)) return real_form::out_of_range;
  out = v;
  return real_form::ok;
}

// A value of the file as a message shows it: printable characters as they
// are, every other byte (a NUL, a control character, binary data) as \xHH,
// so that the message never carries raw bytes to the terminal.
std::string shown(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      out += "\\x";
      // The high nibble comes first and then the low one, so byte 0x1B shows as \x1B.
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

// pos_ is left alone, since the next read resets it after fetching its own line.
bool freeform_reader::skip_line() { return file_.read_line(line_); }

// Moves pos_ to the next non-blank character, reading further lines as needed, so a record may
// span lines. It returns false only at end of file; after true, line_[pos_] is a valid character.
bool freeform_reader::skip_blanks() {
  while (true) {
    while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
    if (pos_ < line_.size()) return true;
    if (!file_.read_line(line_)) return false;
    pos_ = 0;
  }
}

bool freeform_reader::read(std::span<const freeform_item> items) {
  // Each record starts on a fresh line, so anything after the previous record's last value is
  // dropped.
  if (!file_.read_line(line_)) return false;
  pos_ = 0;
  bool separator_due = false;  // a value was read and its separator not yet passed
  std::size_t k = 0;
  while (k < items.size()) {
    if (!skip_blanks()) return false;
    // At most one comma is taken as the separator after a value; a second comma then counts as an
    // empty value. So "1,,3" fills items 1 and 3 and leaves item 2 as it was.
    if (separator_due) {
      separator_due = false;
      if (line_[pos_] == ',') {
        ++pos_;
        if (!skip_blanks()) return false;
      }
    }
    // A slash completes the record, and every item not yet read keeps its value.
    if (line_[pos_] == '/') return true;
    if (line_[pos_] == ',') {  // nothing before this comma: an empty value
      ++pos_;
      ++k;
      continue;
    }
    value v;
    if (!scan_value(v)) return false;
    separator_due = true;
    // The repeat is cut at the items left: with three items left, "5*7" fills all three and drops
    // the other two copies. An empty r* value only moves k on by r.
    for (int n = 0; n < v.repeat && k < items.size(); ++n, ++k)
      if (!v.empty) store(items[k], k, v);
  }
  return true;
}

bool freeform_reader::scan_value(value& v) {
  // The line is recorded before scanning, because a quoted text may carry the reader onto later
  // lines.
  v.line = file_.lines_read();
  // A repeat count: digits directly followed by '*'.
  const std::size_t digits = count_digits(line_, pos_);
  // Digits that are not followed by '*' fall through and are read as an ordinary bare value.
  if (digits > 0 && pos_ + digits < line_.size() && line_[pos_ + digits] == '*') {
    const std::string_view count(line_.data() + pos_, digits);
    // A count of 0, or one beyond the int range, ends the run through malformed_repeat.
    if (!parse_integer(count, v.repeat) || v.repeat < 1) {
      v.text = std::string(count) + "*";
      malformed_repeat(v);
    }
    pos_ += digits + 1;
    // An r* followed by a separator or the line end stands for r empty values. Otherwise the value
    // comes right after the star, as in 3*'a'.
    if (pos_ == line_.size() || ends_bare_value(line_[pos_])) {
      v.empty = true;
      return true;
    }
  }
  if (line_[pos_] == '\'' || line_[pos_] == '"') return scan_quoted(v);
  const std::size_t start = pos_;
  while (pos_ < line_.size() && !ends_bare_value(line_[pos_])) ++pos_;
  v.text.assign(line_, start, pos_ - start);
  return true;
}

bool freeform_reader::scan_quoted(value& v) {
  // Only the opening character closes the text, so the other quote character is plain text inside
  // it.
  const char quote = line_[pos_++];
  v.quoted = true;
  while (true) {
    // The line break itself adds nothing to the text.
    if (pos_ == line_.size()) {  // the text goes on over the next line
      if (!file_.read_line(line_)) return false;
      pos_ = 0;
      continue;
    }
    const char c = line_[pos_++];
    if (c != quote) {
      v.text += c;
    } else if (pos_ < line_.size() && line_[pos_] == quote) {
      v.text += quote;
      ++pos_;
    } else {
      break;
    }
  }
  // Anything other than a blank, comma or slash right after the closing quote ends the run. The
  // message names the line on which the text closed.
  if (pos_ < line_.size() && !ends_bare_value(line_[pos_]))
    stop_input_error(file_.name() + ", line " + std::to_string(file_.lines_read()),
                     "text after the closing quote of \"" + shown(v.text) + "\"", failed_run_status);
  return true;
}

void freeform_reader::malformed_repeat(const value& v) const {
  stop_input_error(file_.name() + ", line " + std::to_string(v.line),
                   "repeat count \"" + shown(v.text) + "\" is not a positive integer", failed_run_status);
}

void freeform_reader::store(const freeform_item& item, std::size_t index, const value& v) const {
  // A text target takes the value as it stands, whether quoted or bare.
  if (auto* text = std::get_if<padded_text*>(&item.target)) {
    (*text)->assign(v.text);
    return;
  }
  if (auto* integer = std::get_if<int*>(&item.target)) {
    // A quoted value never counts as a number, even '12'.
    if (v.quoted || !parse_integer(v.text, **integer)) malformed(v, index, item, "is not an integer");
    return;
  }
  float* real = std::get<float*>(item.target);
  const real_form form = v.quoted ? real_form::malformed : parse_real(v.text, *real);
  if (form == real_form::malformed) malformed(v, index, item, "is not a real number");
  if (form == real_form::out_of_range) malformed(v, index, item, "is out of the range of a real");
}

void freeform_reader::malformed(const value& v, std::size_t index, const freeform_item& item,
                                std::string_view problem) const {
  // Items are numbered from 1 in the message, as in: value 3 (lat) "abc" is not a real number.
  std::string reason = "value " + std::to_string(index + 1);
  if (!item.label.empty()) {
    reason += " (";
    reason += item.label;
    reason += ")";
  }
  reason += " \"" + shown(v.text) + "\" ";
  reason += problem;
  stop_input_error(file_.name() + ", line " + std::to_string(v.line), reason, failed_run_status);
}

}  // namespace obsmatch
