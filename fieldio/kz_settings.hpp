// The library's process-wide settings record and its reporting helpers.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "freeform_record.hpp"
#include "padded_text.hpp"

namespace fieldio {

// Fields have 1 to 4 dimensions (x, y, level, time at most).
inline constexpr int max_rank = 4;
// Dimension names travel in 20 characters through the reader's and the
// writers' records (cut or blank-padded).
inline constexpr std::size_t dim_name_width = 20;

// Settings of the library, set by name through KZparam. All zero until the
// first reset, which gives them their defaults.
struct kz_settings {
  float novar_replace = 0.0f;    // fill for a missing variable; default 1.0E21
  int novar_warning = 0;         // <=0 fill silently, 1 warn and fill, >=2 stop; default 2
  int read_warn_on = 0;          // 1: the read-bounds warning is on
  float read_min_warn = 0.0f;    // lower bound of the read-bounds warning
  float read_max_warn = 0.0f;    // upper bound of the read-bounds warning
  float valid_range_min = 0.0f;  // writers' valid range; default -1.0E20
  float valid_range_max = 0.0f;  // default 1.0E20
};

kz_settings& kzparams();
// True until the first reset of the run.
bool& LSTART();

// The first-call reset that every open or creation makes first.
void first_call_reset();

// One message record made of texts joined with nothing between them.
void message(std::initializer_list<std::string_view> texts);
// Writes an already built record to standard output.
void message(const freeform_record& record);

// The report of a failed netCDF call that handle_err writes before its
// stop: "IN ROUTINE " and the routine, then the netCDF message text.
void report_nc_failure(const padded_text& ROUTINE, int STATUS);

// Ends the run when a caller's array holds fewer than `need` values, before
// anything reads past its end.
void require_values(std::string_view routine, std::size_t have, std::size_t need);
// Values of an array of extents a x b x c, each taken as at least 1 (the
// writers read element (1,1,1) even of an empty box).
std::size_t box_values(int a, int b, int c);

// A caller's text as it reaches netCDF: its first varsize(text) characters.
std::string varsize_cut(const padded_text& text);

}  // namespace fieldio
