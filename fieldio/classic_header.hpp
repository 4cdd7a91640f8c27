// The header of a classic-format netCDF file (CDF-1, CDF-2 or CDF-5),
// checked before netCDF reads it, and the length it declares for the file.
//
// netCDF trusts a classic header: it allocates from the counts and lengths
// it finds there and walks past its buffers when they are absurd (one bit
// flipped in a count makes it crash or ask for gigabytes). It also reads a
// file whose data ends early as zeros, without an error. So the header is
// checked here before the file is handed to netCDF: every count, name
// length and attribute length is held against the rest of the file as it
// is read, and the dimension lengths and data offsets count in the length
// that the header declares for the file, which the caller compares with
// the file's own (a dimension that no variable uses does netCDF no harm).
// The header is parsed here because the netCDF library does not expose the
// offsets at which the variables begin.
//
// Layout of the header (all numbers big-endian): "CDF" and the version byte
// (1, 2 or 5), the number of records, then the lists of dimensions, global
// attributes and variables. Counts and lengths are 4 bytes in CDF-1 and
// CDF-2 and 8 bytes in CDF-5; a variable's begin offset is 4 bytes in CDF-1
// and 8 bytes in CDF-2 and CDF-5. Names and attribute values are padded to
// a multiple of 4 bytes.
//
// The parser reads the header front to back and reads nothing beyond the
// file's own bytes. It allocates nothing from a declared count: the only
// table it keeps, the dimension lengths, grows by one 8-byte entry for each
// dimension actually read, and each takes at least 8 bytes of the header.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fieldio {

// What the header says about the file's length, in bytes.
struct classic_layout {
  int version = 0;                // 1, 2 or 5
  std::uint64_t header_end = 0;   // end of the header itself
  // End of the data of the fixed-size variable that reaches furthest: its
  // begin offset plus its vsize; 0 without fixed-size variables.
  std::uint64_t fixed_end = 0;
  // The record section: where it begins, the size of one record (the
  // record variables' vsizes added up; a single record variable is not
  // padded), and the number of records.
  int record_variables = 0;
  std::uint64_t record_begin = 0;
  std::uint64_t record_size = 0;
  std::uint64_t records = 0;
  bool streaming = false;         // number of records not stated (all bits set)

  // The least length of a complete file (saturates at the largest value of
  // the type for a header that declares more than that).
  std::uint64_t declared_length() const;
};

// The header of a file, with the file's own length.
struct classic_header {
  // The file begins with "CDF", the mark of the classic formats; the
  // fields below say nothing about a file that does not.
  bool classic = false;
  bool ok = false;
  // Why the header cannot be used, when !ok: one record, or two when the
  // second is not empty (each fits a message record).
  std::string problem;
  std::string problem_more;
  std::uint64_t file_length = 0;
  classic_layout layout;

  // The header is sound and the file holds at least what it declares.
  bool complete() const { return ok && file_length >= layout.declared_length(); }
};

// Parses the header of a file held in memory whole: `file` is every byte
// of it. Never ends the run: a file that does not begin with "CDF" gives
// classic = false; a header that is cut short, contradicts itself or
// declares more than the file can hold gives ok = false and the reason.
classic_header parse_classic_header(std::span<const unsigned char> file);

// The same for the file at `path`, which is read through a small window
// (only the header's own bytes, never the data). A file that cannot be
// opened, is not a regular file or does not begin with "CDF" gives
// classic = false: netCDF decides what it is. A read that fails after the
// "CDF" gives ok = false and the system's reason.
classic_header read_classic_header(const std::string& path);

}  // namespace fieldio
