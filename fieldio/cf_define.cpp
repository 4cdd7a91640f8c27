// The front end's file definition: a file is described piece by piece in
// the process-wide table (cf_file_table.hpp) and then created in one call.
#include <array>
#include <string>

#include "cf_file_table.hpp"
#include "kz_settings.hpp"
#include "libKZ_fast.hpp"
#include "run_stop.hpp"
#include "text_file.hpp"

namespace fieldio {

namespace {

// Columns of a line of the variable-list file (1-based first column, width).
struct list_column {
  std::size_t first;
  std::size_t width;
};
constexpr std::size_t list_line_width = 120;
constexpr list_column list_lead{1, 4};  // blank on a variable line
constexpr list_column list_name{5, 9};
constexpr std::array<list_column, 4> list_slots{{{14, 9}, {23, 9}, {32, 9}, {41, 9}}};
constexpr list_column list_units{50, 12};
constexpr list_column list_long_name{62, 50};

// The table has room for a fixed number of entries; going beyond it would
// overwrite other entries, so the run ends instead.
[[noreturn]] void stop_table_full(const char* what, int value) {
  message(freeform_record() << what << value);
  stop_run();
}

// Appends variable var_count + 1; the slots come in slot order 1..4.
void append_variable(const padded_text& name, const padded_text& long_name, const padded_text& units,
                     const std::array<const padded_text*, 4>& slots) {
  cf_file_creat& t = cf_table();
  const int v = t.i.var_count + 1;
  if (v > cf_max_vars) stop_table_full("cf_create_var - Error: no room for variable", v);
  t.i.var_count = v;
  const std::size_t at = static_cast<std::size_t>(v - 1);
  t.c.var_name[at] = name;
  for (std::size_t s = 0; s < slots.size(); ++s) t.c.var_dims[4 * at + s] = *slots[s];
  t.c.var_units[at] = units;
  t.c.var_long_name[at] = long_name;
}

}  // namespace

void cf_ini_file(const padded_text& FILENAME, const padded_text& TITLE) {
  cf_file_creat& t = cf_table();
  t.c.file_name = FILENAME;
  t.c.file_title = TITLE;
  t.c.att_name = "actual_range";
  t.i.att_count_per_att = 2;
  t.i.var_count = 0;
  t.i.dim_last = -1;
}

void cf_create_dim(const padded_text& NAME, const padded_text& UNITS, int SIZE, std::span<const float> VALUES) {
  cf_file_creat& t = cf_table();
  const int d = t.i.dim_last + 1;
  if (d >= cf_max_dims) stop_table_full("cf_create_dim - Error: no room for dimension", d);
  if (SIZE > cf_max_values) stop_table_full("cf_create_dim - Error: too many values:", SIZE);
  require_values("cf_create_dim", VALUES.size(), static_cast<std::size_t>(SIZE < 0 ? 0 : SIZE));
  t.i.dim_last = d;
  t.c.dim_name[static_cast<std::size_t>(d)] = NAME;
  t.c.dim_units[static_cast<std::size_t>(d)] = UNITS;
  t.i.dim_size[static_cast<std::size_t>(d)] = SIZE;
  for (int k = 1; k <= SIZE; ++k) t.r.value(k, d) = VALUES[static_cast<std::size_t>(k - 1)];
}

void cf_create_var(const padded_text& NAME, const padded_text& LONGNAME, const padded_text& UNITS,
                   const padded_text& DIM4, const padded_text& DIM1, const padded_text& DIM2,
                   const padded_text& DIM3) {
  append_variable(NAME, LONGNAME, UNITS, {&DIM1, &DIM2, &DIM3, &DIM4});
}

void cf_create_var_via_file(const padded_text& LISTFILE) {
  text_file list(std::string(LISTFILE.trimmed()), text_file::disposition::old_file);
  std::string line;
  while (list.read_line(line)) {
    const padded_text record(list_line_width, line);
    auto field = [&](list_column c) { return padded_text(record.view().substr(c.first - 1, c.width)); };
    // Headers and comments begin in one of the first four columns.
    if (!padded_text::same_text(field(list_lead).view(), "")) continue;
    const std::array<padded_text, 4> slots{field(list_slots[0]), field(list_slots[1]), field(list_slots[2]),
                                           field(list_slots[3])};
    append_variable(field(list_name), field(list_long_name), field(list_units),
                    {&slots[0], &slots[1], &slots[2], &slots[3]});
  }
  list.close();
}

void cf_create_file(const padded_text& FILENAME) {
  cf_file_creat& t = cf_table();
  if (!(FILENAME == t.c.file_name)) {
    message({"ERROR: not ", t.c.file_name.view()});
    stop_run();
  }
  const int ndim = t.i.dim_last;
  const std::size_t dims = ndim < 0 ? 0 : static_cast<std::size_t>(ndim) + 1;
  const std::array<padded_text, 1> att_name{t.c.att_name};
  const std::array<int, 1> att_count{t.i.att_count_per_att};
  int FILEid = 0;
  KZscreate(t.c.file_name, t.c.file_title, ndim, std::span<const int>(t.i.dim_size).first(dims), cf_max_values,
            std::span<const padded_text>(t.c.dim_name).first(dims),
            std::span<const padded_text>(t.c.dim_units).first(dims), t.r.dim_values, cf_max_vars, t.i.var_count,
            t.c.var_name, t.c.var_dims, t.c.var_units, t.c.var_long_name, 1, att_name, att_count, FILEid);
  KZclose(FILEid);
}

}  // namespace fieldio
