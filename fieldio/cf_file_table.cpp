/*
 * Holds the one process-wide definition table as a function-local static, built on the first call
 * to cf_table() with every text entry blank at its fixed width. require_recordable_name keeps file
 * names within the width of the current-file record.
 */
#include "cf_file_table.hpp"

#include <string>

#include "run_stop.hpp"

namespace fieldio {

namespace {
std::vector<padded_text> texts(std::size_t count, std::size_t width) {
  return std::vector<padded_text>(count, padded_text(width, ""));
}
}  // namespace

cf_file_creatc::cf_file_creatc()
    : dim_name(texts(cf_max_dims, cf_name_width)),
      var_name(texts(cf_max_vars, cf_name_width)),
      var_dims(texts(static_cast<std::size_t>(cf_max_vars) * 4, cf_name_width)),
      att_name(cf_name_width, ""),
      dim_units(texts(cf_max_dims, cf_units_width)),
      var_units(texts(cf_max_vars, cf_units_width)),
      var_long_name(texts(cf_max_vars, cf_long_name_width)),
      file_name(cf_file_name_width, ""),
      file_title(cf_file_name_width, ""),
      open_file_name(cf_file_name_width, "") {}

cf_file_creat& cf_table() {
  static cf_file_creat table;
  return table;
}

void require_recordable_name(const char* routine, const padded_text& FILENAME) {
  const std::string_view name = FILENAME.trimmed();
  // Only significant characters count. A 200-character name passes, while a 201-character one ends
  // the run with failed_run_status.
  if (name.size() <= cf_file_name_width) return;
  stop_input_error(routine,
                   "file name longer than " + std::to_string(cf_file_name_width) + " characters (" +
                       std::to_string(name.size()) + "): " + std::string(name),
                   failed_run_status);
}

}  // namespace fieldio
