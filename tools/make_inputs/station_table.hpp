// "data.csv": the station table, and the manifest of what the evaluation
// program should make of it.
//
// A header line, then free-form records of 11 values: number, name,
// latitude, longitude, elevation (-9999 = missing), observed SMB
// (kg m-2 a-1), method, start year, start month, end year, end month.
// Most records are stations on grounded ice, some on ice shelves, at sea
// near the coast and far out at sea. Among the first hundred records sit
// the cases the reader has to cope with: quoted names with blanks, commas,
// slashes and doubled quotes (in double quotes and in apostrophes), a name
// longer than 80 characters, a record split over two lines, a twelfth
// value, a blank line, blank-separated values, missing elevations over ice
// and over the ocean, periods outside 1987..2015, negative months,
// longitudes outside -180..180, an exponent, a station near the pole and
// stations on patches without ice data.
//
// With `offshore`, every station lies at sea, more than 40 km from any
// candidate pixel of the mask grid, so that the selection keeps none.
// The table never holds more records than the program can keep: writing
// stops once 7136 records would pass the reader.
#pragma once

#include <cstdint>
#include <string>

#include "full_size.hpp"
#include "ice_sheet.hpp"
#include "program_view.hpp"

namespace make_inputs {

struct table_options {
  std::uint64_t seed = 1;
  int records = 6000;
  bool offshore = false;
};

struct station_counts {
  int written = 0;
  int dropped_period = 0;
  int dropped_elevation = 0;
  int kept = 0;      // the reader's nb_aws
  int selected = 0;  // nb_aws after the 20 km selection
};

// The program's station capacity.
constexpr int station_capacity = obsmatch::full_size::stations;

station_counts write_station_table(const std::string& path, const table_options& options, const ice_sheet& sheet,
                                   const program_view& view);

void write_manifest(const std::string& path, const table_options& options, const station_counts& counts);

}  // namespace make_inputs
