// The input files of a run, all read from the current directory. Header
// only: the input generator writes the files under these names.
#pragma once

namespace obsmatch::input_files {

inline constexpr const char* stations = "data.csv";                        // the station table
inline constexpr const char* bedmap2 = "bedmap2.nc";                       // Bedmap2 height and ice mask
inline constexpr const char* mask = "Tavrek_mask.nc";                      // mask and statistics grids
inline constexpr const char* model_constants = "HIRcst_AN11km_498x386.cdf";  // the model grid's constant fields
inline constexpr const char* monthly_smb = "HIR011_SMB.nc";                // the model's monthly SMB

}  // namespace obsmatch::input_files
