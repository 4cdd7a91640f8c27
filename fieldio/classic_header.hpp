// The length that the header of a classic-format netCDF file (CDF-1, CDF-2
// or CDF-5) declares for the file.
//
// netCDF reads a classic file whose data ends early as zeros, without an
// error. Comparing the file's length with what its header declares finds
// such a file before any of its values is used. The header is parsed here
// from the file itself, because the netCDF library does not expose the
// offsets at which the variables begin.
//
// Layout of the header (all numbers big-endian): "CDF" and the version byte
// (1, 2 or 5), the number of records, then the lists of dimensions, global
// attributes and variables. Counts and lengths are 4 bytes in CDF-1 and
// CDF-2 and 8 bytes in CDF-5; a variable's begin offset is 4 bytes in CDF-1
// and 8 bytes in CDF-2 and CDF-5. Names and attribute values are padded to
// a multiple of 4 bytes.
#pragma once

#include <cstdint>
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

// The header of the file at `path`, with the file's own length.
struct classic_header {
  bool ok = false;
  std::string problem;           // why the header cannot be used, when !ok
  std::uint64_t file_length = 0;
  classic_layout layout;
};

// Reads and parses the header of a classic-format file. Never ends the run:
// a file that cannot be read, is not of a classic format, or whose header
// is cut short or contradicts itself gives ok = false and the reason.
classic_header read_classic_header(const std::string& path);

}  // namespace fieldio
