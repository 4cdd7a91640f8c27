// The front end's process-wide file-definition table and current-file
// record. The three records hold the definition of the file being built
// and, beside it, the current file of the cf_ routines: there is one
// current-file record, and it lives here.
#pragma once

#include <array>
#include <vector>

#include "padded_text.hpp"

namespace fieldio {

inline constexpr int cf_max_dims = 21;       // dimensions 0..20, 0 the time dimension
inline constexpr int cf_max_vars = 300;
inline constexpr int cf_max_values = 99999;  // coordinate values per dimension
inline constexpr std::size_t cf_name_width = 13;
inline constexpr std::size_t cf_units_width = 31;
inline constexpr std::size_t cf_long_name_width = 50;
inline constexpr std::size_t cf_file_name_width = 200;

// Integers of the table.
struct cf_file_creati {
  std::array<int, cf_max_dims> dim_size{};  // 0 = unlimited
  int att_count_per_att = 0;
  int open_file_id = 0;                     // ncid of the current file; 0 = none
  int var_count = 0;
  int dim_last = 0;                         // -1 after cf_ini_file: no dimension yet
};

// Texts of the table, each entry a padded text of its width.
struct cf_file_creatc {
  cf_file_creatc();
  std::vector<padded_text> dim_name;       // 21 x 13
  std::vector<padded_text> var_name;       // 300 x 13 (entry 0 is variable 1)
  std::vector<padded_text> var_dims;       // 300 x 4 x 13, slot index fastest
  padded_text att_name;                    // 13
  std::vector<padded_text> dim_units;      // 21 x 31
  std::vector<padded_text> var_units;      // 300 x 31
  std::vector<padded_text> var_long_name;  // 300 x 50
  padded_text file_name;                   // 200
  padded_text file_title;                  // 200
  padded_text open_file_name;              // 200: name of the current file
};

// Reals of the table: coordinate values, value index fastest.
struct cf_file_creatr {
  std::vector<float> dim_values = std::vector<float>(static_cast<std::size_t>(cf_max_values) * cf_max_dims, 0.0f);
  float& value(int k, int dim) {  // value k (1-based) of dimension dim (0-based)
    return dim_values[static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(dim) * cf_max_values];
  }
};

struct cf_file_creat {
  cf_file_creati i;
  cf_file_creatc c;
  cf_file_creatr r;
};

cf_file_creat& cf_table();

// The current-file record, as a view of the table's two fields.
inline int& open_file_id() { return cf_table().i.open_file_id; }
inline padded_text& open_file_name() { return cf_table().c.open_file_name; }

// True when `name` (trailing blanks ignored, case-sensitive) is the name of
// an open current file. With no current file no name matches, not even an
// all-blank one.
inline bool is_current_file(const padded_text& name) { return open_file_id() > 0 && name == open_file_name(); }
// A file name of the cf_ routines has at most 200 significant characters,
// the width of the record: a longer one could never name the current file.
// It ends the run with a message naming `routine`, before anything is
// opened or closed.
void require_recordable_name(const char* routine, const padded_text& FILENAME);

// Empties the record: no current file.
inline void forget_current_file() {
  open_file_id() = 0;
  open_file_name() = "";
}

}  // namespace fieldio
