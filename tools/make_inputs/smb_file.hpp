// "HIR011_SMB.nc": monthly surface mass balance on the model grid, 444
// records from January 1979 to December 2015, in kg m-2 s-1.
//
// A month's value at a pixel with ice:
//   (accumulation x season x trend x year factor - melt x summer weight)
//   / seconds per year,
// with the accumulation highest in June, a trend of +0.4 % per year, a
// seeded year factor that varies smoothly with longitude, and melt in
// December to February below 600 m, which makes summer months negative at
// the margins (and whole years on the peninsula). Pixels without ice hold 0.
#pragma once

#include <cstdint>
#include <string>

#include "model_grid.hpp"
#include "run_years.hpp"

namespace make_inputs {

// The years of the monthly file, those the program reads it with.
constexpr int smb_first_year = obsmatch::first_monthly_file_year;
constexpr int smb_last_year = obsmatch::last_cube_year;

// Mean annual SMB (mm w.e. per year) over the years first..last of a place
// with this accumulation and melt: what the monthly fields give on average.
double mean_annual_smb(double accumulation, double melt, int first_year, int last_year);

// netCDF-4, deflate level 1 with shuffle, one chunk per record; values
// rounded to 12 significant bits so that they compress.
void write_smb_file(const std::string& path, const model_grid& grid, std::uint64_t seed);

}  // namespace make_inputs
