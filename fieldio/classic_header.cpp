#include "classic_header.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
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

// List tags of the header; both words zero mark an absent list.
constexpr std::uint32_t tag_absent = 0x00;
constexpr std::uint32_t tag_dimension = 0x0A;
constexpr std::uint32_t tag_variable = 0x0B;
constexpr std::uint32_t tag_attribute = 0x0C;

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
  std::string why;
};

// Reads the header front to back; every read and skip is checked against
// the file's length, so counts in a damaged header never make it read or
// allocate beyond the file.
class header_cursor {
public:
  header_cursor(std::FILE* f, std::uint64_t length) : f_(f), length_(length) {}

  std::uint64_t position() const { return pos_; }
  std::uint64_t remaining() const { return length_ - pos_; }

  std::uint64_t word(int bytes) {
    if (remaining() < static_cast<std::uint64_t>(bytes)) throw cut_short{};
    unsigned char b[8];
    if (std::fread(b, 1, static_cast<std::size_t>(bytes), f_) != static_cast<std::size_t>(bytes)) throw cut_short{};
    pos_ += static_cast<std::uint64_t>(bytes);
    std::uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) v = v << 8 | b[k];
    return v;
  }
  std::uint32_t u32() { return static_cast<std::uint32_t>(word(4)); }

  void skip(std::uint64_t n) {
    if (remaining() < n) throw cut_short{};
    if (n == 0) return;
    if (fseeko(f_, static_cast<off_t>(n), SEEK_CUR) != 0) throw cut_short{};
    pos_ += n;
  }

private:
  std::FILE* f_;
  std::uint64_t length_;
  std::uint64_t pos_ = 0;
};

struct header_parser {
  header_cursor& in;
  int version;

  // Counts, lengths and dimension ids: 4 bytes, 8 in CDF-5.
  std::uint64_t count() { return in.word(version == 5 ? 8 : 4); }
  // Begin offsets: 4 bytes in CDF-1, 8 otherwise.
  std::uint64_t offset() { return in.word(version == 1 ? 4 : 8); }

  void name() { in.skip(padded4(count())); }

  // The tag and element count of a list; 0 elements for an absent list.
  std::uint64_t list(std::uint32_t expected_tag, const char* what) {
    const std::uint32_t tag = in.u32();
    const std::uint64_t n = count();
    if (tag == tag_absent && n == 0) return 0;
    if (tag != expected_tag) throw damaged{std::string("the ") + what + " list has a wrong tag"};
    return n;
  }

  void attributes() {
    const std::uint64_t n = list(tag_attribute, "attribute");
    for (std::uint64_t a = 0; a < n; ++a) {
      name();
      const std::uint64_t size = type_size(in.u32(), version);
      if (size == 0) throw damaged{"an attribute has an unknown type"};
      const std::uint64_t values = count();
      if (values > in.remaining() / size) throw cut_short{};
      in.skip(padded4(values * size));
    }
  }
};

// Dimension lengths (0 for the record dimension) and the variables' sizes.
void parse(header_cursor& in, classic_layout& out) {
  char magic[3];
  for (char& c : magic) c = static_cast<char>(in.word(1));
  const int version = static_cast<int>(in.word(1));
  if (std::memcmp(magic, "CDF", 3) != 0 || (version != 1 && version != 2 && version != 5))
    throw damaged{"it does not begin as a classic netCDF file"};
  out.version = version;
  header_parser p{in, version};

  const std::uint64_t numrecs = p.count();
  out.streaming = numrecs == (version == 5 ? no_limit : std::uint64_t{0xFFFFFFFFu});
  out.records = out.streaming ? 0 : numrecs;

  std::vector<std::uint64_t> dim_length;
  const std::uint64_t ndims = p.list(tag_dimension, "dimension");
  for (std::uint64_t d = 0; d < ndims; ++d) {
    p.name();
    dim_length.push_back(p.count());
  }

  p.attributes();

  std::uint64_t one_record_unpadded = 0;
  const std::uint64_t nvars = p.list(tag_variable, "variable");
  for (std::uint64_t v = 0; v < nvars; ++v) {
    p.name();
    const std::uint64_t rank = p.count();
    if (rank > in.remaining() / (version == 5 ? 8 : 4)) throw cut_short{};
    bool is_record = false;
    std::uint64_t values = 1;
    for (std::uint64_t k = 0; k < rank; ++k) {
      const std::uint64_t id = p.count();
      if (id >= dim_length.size()) throw damaged{"a variable names a dimension that does not exist"};
      if (k == 0 && dim_length[id] == 0)
        is_record = true;
      else
        values = mul_saturated(values, dim_length[id]);
    }
    p.attributes();
    const std::uint64_t size = type_size(in.u32(), version);
    if (size == 0) throw damaged{"a variable has an unknown type"};
    const std::uint64_t vsize = p.count();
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

}  // namespace

std::uint64_t classic_layout::declared_length() const {
  std::uint64_t length = std::max(header_end, fixed_end);
  if (record_variables > 0)
    length = std::max(length, add_saturated(record_begin, mul_saturated(records, record_size)));
  return length;
}

classic_header read_classic_header(const std::string& path) {
  classic_header h;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    h.problem = std::string("it cannot be read: ") + std::strerror(errno);
    return h;
  }
  struct stat st {};
  if (fstat(fileno(f), &st) != 0) {
    h.problem = std::string("it cannot be read: ") + std::strerror(errno);
    std::fclose(f);
    return h;
  }
  h.file_length = static_cast<std::uint64_t>(st.st_size);
  header_cursor in(f, h.file_length);
  try {
    parse(in, h.layout);
    h.ok = true;
  } catch (const cut_short&) {
    h.problem = "its header is truncated: the file ends at " + std::to_string(h.file_length) + " bytes";
  } catch (const damaged& d) {
    h.problem = "its header is damaged: " + d.why;
  }
  std::fclose(f);
  return h;
}

}  // namespace fieldio
