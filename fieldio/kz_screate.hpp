// File creation: what KZscreate writes beyond its arguments.
#pragma once

#include "padded_text.hpp"

namespace fieldio {

// Width of the institution text written into every created file.
inline constexpr std::size_t institution_width = 50;

// The "institution" attribute of created files, fixed at build time
// (OBSMATCH_INSTITUTION), padded or cut to 50 characters.
const padded_text& institution_text();

// The stop text of a creation whose float attributes could not all be put.
inline constexpr const char* screate_failed_attributes = "KZscreate : Sorry, an error occured.";

// Longest name of a per-level range variable (the variable's name + "_range").
inline constexpr std::size_t range_name_width = 30;

}  // namespace fieldio
