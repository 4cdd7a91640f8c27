#include "classic_header.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace fieldio {

namespace {

constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

// Sizes that a damaged header could make overflow saturate instead.
std::uint64_t add_saturated(std::uint64_t a, std::uint64_t b) { return a > no_limit - b ? no_limit : a + b; }
std::uint64_t mul_saturated(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > no_limit / b ? no_limit : a * b;
}
std::uint64_t padded4(std::uint64_t n) { return n > no_limit - 3 ? no_limit : (n + 3) / 4 * 4; }

constexpr char classic_magic[] = {'C', 'D', 'F'};

// List tags of the header; both words zero mark an absent list.
constexpr std::uint32_t tag_absent = 0x00;
constexpr std::uint32_t tag_dimension = 0x0A;
constexpr std::uint32_t tag_variable = 0x0B;
constexpr std::uint32_t tag_attribute = 0x0C;

// Bytes of a tag and of an external type.
constexpr std::uint64_t tag_bytes = 4;
constexpr std::uint64_t type_bytes = 4;

// The vsize of a CDF-1 or CDF-2 variable too large for 32 bits.
constexpr std::uint64_t vsize_too_large = 0xFFFFFFFFu;

// Bytes of one value of an external type; 0 for a type the version lacks.
std::uint64_t type_size(std::uint32_t nc_type, int version) {
  switch (nc_type) {
    case 1: case 2: return 1;  // byte, char
    case 3: return 2;          // short
    case 4: case 5: return 4;  // int, float
    case 6: return 8;          // double
    default: break;
  }
  if (version != 5) return 0;
  switch (nc_type) {
    case 7: return 1;          // unsigned byte
    case 8: return 2;          // unsigned short
    case 9: return 4;          // unsigned int
    case 10: case 11: return 8;  // 64-bit integers
    default: return 0;
  }
}

// Why parsing stopped.
struct cut_short {};
struct damaged {
  explicit damaged(std::string w, std::string m = {}) : why(std::move(w)), more(std::move(m)) {}
  std::string why;
  std::string more;  // a second record, when there is one
};
struct unreadable {
  int error_number;
};

// The bytes of a file, `length` of them; read() copies n of them (at most
// 8) from `pos` on, and is called only with pos + n <= length.
class header_bytes {
public:
  explicit header_bytes(std::uint64_t length) : length_(length) {}
  virtual ~header_bytes() = default;
  std::uint64_t length() const { return length_; }
  virtual void read(std::uint64_t pos, unsigned char* out, std::size_t n) = 0;

private:
  std::uint64_t length_;
};

class memory_bytes final : public header_bytes {
public:
  explicit memory_bytes(std::span<const unsigned char> file) : header_bytes(file.size()), file_(file) {}
  void read(std::uint64_t pos, unsigned char* out, std::size_t n) override {
    std::memcpy(out, file_.data() + pos, n);
  }

private:
  std::span<const unsigned char> file_;
};

// A file read through a window of a few kilobytes, refilled where a read
// falls outside it: the skips over names, attribute values and data cost
// nothing, and no more than the window is ever held.
class file_bytes final : public header_bytes {
public:
  file_bytes(int fd, std::uint64_t length) : header_bytes(length), fd_(fd) {}
  void read(std::uint64_t pos, unsigned char* out, std::size_t n) override {
    if (pos < window_pos_ || pos + n > window_pos_ + window_length_) fill(pos, n);
    std::memcpy(out, window_ + (pos - window_pos_), n);
  }

private:
  static constexpr std::size_t window_size = 8192;

  void fill(std::uint64_t pos, std::size_t needed) {
    window_pos_ = pos;
    window_length_ = 0;
    while (window_length_ < needed) {
      const ssize_t got = pread(fd_, window_ + window_length_, window_size - window_length_,
                                static_cast<off_t>(pos + window_length_));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw unreadable{errno};
      if (got == 0) throw cut_short{};  // the file has shrunk since its length was taken
      window_length_ += static_cast<std::size_t>(got);
    }
  }

  int fd_;
  std::uint64_t window_pos_ = 0;
  std::size_t window_length_ = 0;
  unsigned char window_[window_size];
};

// Reads the header front to back; every read and skip is checked against
// the file's length.
class header_cursor {
public:
  explicit header_cursor(header_bytes& in) : in_(in) {}

  std::uint64_t position() const { return pos_; }
  std::uint64_t remaining() const { return in_.length() - pos_; }
  std::uint64_t file_length() const { return in_.length(); }

  std::uint64_t word(int bytes) {
    if (remaining() < static_cast<std::uint64_t>(bytes)) throw cut_short{};
    unsigned char b[8];
    in_.read(pos_, b, static_cast<std::size_t>(bytes));
    pos_ += static_cast<std::uint64_t>(bytes);
    std::uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) v = v << 8 | b[k];
    return v;
  }
  std::uint32_t u32() { return static_cast<std::uint32_t>(word(4)); }

  void skip(std::uint64_t n) {
    if (remaining() < n) throw cut_short{};
    pos_ += n;
  }

private:
  header_bytes& in_;
  std::uint64_t pos_ = 0;
};

struct header_parser {
  header_cursor& in;
  int version;

  // Counts, lengths and dimension ids: 4 bytes, 8 in CDF-5.
  std::uint64_t count_bytes() const { return version == 5 ? 8 : 4; }
  // Begin offsets: 4 bytes in CDF-1, 8 otherwise.
  std::uint64_t offset_bytes() const { return version == 1 ? 4 : 8; }
  std::uint64_t count() { return in.word(static_cast<int>(count_bytes())); }
  std::uint64_t offset() { return in.word(static_cast<int>(offset_bytes())); }

  // The least bytes of one entry of each list: a dimension's name length
  // and length; an attribute's name length, type and number of values; a
  // variable's name length, rank, attribute list, type, vsize and begin.
  std::uint64_t least_dimension() const { return 2 * count_bytes(); }
  std::uint64_t least_attribute() const { return 2 * count_bytes() + type_bytes; }
  std::uint64_t least_variable() const {
    return 4 * count_bytes() + tag_bytes + type_bytes + offset_bytes();
  }

  // A count or length that the file cannot hold: `what` it declares.
  [[noreturn]] void beyond_file(const std::string& what) const {
    throw damaged("declares " + what + ",",
                  "more than the file's " + std::to_string(in.file_length()) + " bytes can hold");
  }

  void name() {
    const std::uint64_t n = count();
    if (padded4(n) > in.remaining()) beyond_file("a name of " + std::to_string(n) + " bytes");
    in.skip(padded4(n));
  }

  // The tag and element count of a list; 0 elements for an absent list.
  // Each element takes at least `least` bytes, so a count that the rest of
  // the file cannot hold is refused before any element is read.
  std::uint64_t list(std::uint32_t expected_tag, const char* what, std::uint64_t least) {
    const std::uint32_t tag = in.u32();
    const std::uint64_t n = count();
    if (tag == tag_absent && n == 0) return 0;
    if (tag != expected_tag) throw damaged(std::string("the ") + what + " list has a wrong tag");
    if (n > in.remaining() / least) beyond_file(std::to_string(n) + " " + what + "s");
    return n;
  }

  void attributes() {
    const std::uint64_t n = list(tag_attribute, "attribute", least_attribute());
    for (std::uint64_t a = 0; a < n; ++a) {
      name();
      const std::uint64_t size = type_size(in.u32(), version);
      if (size == 0) throw damaged("an attribute has an unknown type");
      const std::uint64_t values = count();
      if (values > in.remaining() / size) beyond_file("an attribute of " + std::to_string(values) + " values");
      in.skip(padded4(values * size));
    }
  }
};

// Dimension lengths (0 for the record dimension) and the variables' sizes.
void parse(header_cursor& in, classic_layout& out) {
  in.skip(sizeof classic_magic);
  const int version = static_cast<int>(in.word(1));
  if (version != 1 && version != 2 && version != 5)
    throw damaged("its version byte is " + std::to_string(version) + ", not 1, 2 or 5");
  out.version = version;
  header_parser p{in, version};

  const std::uint64_t numrecs = p.count();
  out.streaming = numrecs == (version == 5 ? no_limit : std::uint64_t{0xFFFFFFFFu});
  out.records = out.streaming ? 0 : numrecs;

  std::vector<std::uint64_t> dim_length;
  const std::uint64_t ndims = p.list(tag_dimension, "dimension", p.least_dimension());
  for (std::uint64_t d = 0; d < ndims; ++d) {
    p.name();
    dim_length.push_back(p.count());
  }

  p.attributes();

  std::uint64_t one_record_unpadded = 0;
  const std::uint64_t nvars = p.list(tag_variable, "variable", p.least_variable());
  for (std::uint64_t v = 0; v < nvars; ++v) {
    p.name();
    const std::uint64_t rank = p.count();
    if (rank > in.remaining() / p.count_bytes()) p.beyond_file("a variable of " + std::to_string(rank) + " dimensions");
    bool is_record = false;
    std::uint64_t values = 1;
    for (std::uint64_t k = 0; k < rank; ++k) {
      const std::uint64_t id = p.count();
      if (id >= dim_length.size()) throw damaged("a variable names a dimension that does not exist");
      if (k == 0 && dim_length[id] == 0)
        is_record = true;
      else
        values = mul_saturated(values, dim_length[id]);
    }
    p.attributes();
    const std::uint64_t size = type_size(in.u32(), version);
    if (size == 0) throw damaged("a variable has an unknown type");
    const std::uint64_t vsize = p.count();
    // An offset or a dimension length that the file cannot hold shows in
    // the declared length, which the caller compares with the file's.
    const std::uint64_t begin = p.offset();

    // A vsize that cannot hold the variable (the mark of a variable too
    // large for 32 bits, or a damaged header) gives way to its shape.
    const std::uint64_t unpadded = mul_saturated(values, size);
    const std::uint64_t from_shape = padded4(unpadded);
    const std::uint64_t bytes =
        version != 5 && vsize == vsize_too_large ? from_shape : std::max(vsize, from_shape);
    if (is_record) {
      out.record_begin = out.record_variables == 0 ? begin : std::min(out.record_begin, begin);
      out.record_size = add_saturated(out.record_size, bytes);
      one_record_unpadded = unpadded;
      ++out.record_variables;
    } else {
      out.fixed_end = std::max(out.fixed_end, add_saturated(begin, bytes));
    }
  }
  // The records of a single record variable follow each other unpadded.
  if (out.record_variables == 1) out.record_size = one_record_unpadded;
  out.header_end = in.position();
}

bool begins_with_magic(header_bytes& in) {
  if (in.length() < sizeof classic_magic) return false;
  unsigned char first[sizeof classic_magic];
  in.read(0, first, sizeof first);
  return std::memcmp(first, classic_magic, sizeof first) == 0;
}

std::string cannot_read(int error_number) { return std::string("it cannot be read: ") + std::strerror(error_number); }

classic_header parse_bytes(header_bytes& bytes) {
  classic_header h;
  h.file_length = bytes.length();
  try {
    h.classic = begins_with_magic(bytes);
  } catch (...) {
    // Unread, its first bytes tell nothing: netCDF decides.
    return h;
  }
  if (!h.classic) return h;
  header_cursor in(bytes);
  try {
    parse(in, h.layout);
    h.ok = true;
  } catch (const cut_short&) {
    h.problem = "its header is truncated: the file ends at " + std::to_string(h.file_length) + " bytes";
  } catch (const damaged& d) {
    if (d.more.empty()) {
      h.problem = "its header is damaged: " + d.why;
    } else {
      h.problem = "its header " + d.why;
      h.problem_more = d.more;
    }
  } catch (const unreadable& u) {
    h.problem = cannot_read(u.error_number);
  }
  return h;
}

}  // namespace

std::uint64_t classic_layout::declared_length() const {
  std::uint64_t length = std::max(header_end, fixed_end);
  if (record_variables > 0)
    length = std::max(length, add_saturated(record_begin, mul_saturated(records, record_size)));
  return length;
}

classic_header parse_classic_header(std::span<const unsigned char> file) {
  memory_bytes bytes(file);
  return parse_bytes(bytes);
}

classic_header read_classic_header(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  classic_header h;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    file_bytes bytes(fd, static_cast<std::uint64_t>(st.st_size));
    h = parse_bytes(bytes);
  }
  close(fd);
  return h;
}

}  // namespace fieldio
