// Pieces of the run sequence that belong to the main program itself: the
// processor modes set at start-up, the date and angle step after the
// station reader (prepare_dates_and_angles, phases.hpp) and the operator
// pauses.
#pragma once

#include "freeform_record.hpp"
#include "tables.hpp"

namespace obsmatch {

// The value of pi used throughout the evaluation (single precision).
inline constexpr float evaluation_pi = 3.141592f;

// Degrees to radians as everywhere in the evaluation: (deg * pi) / 180 in
// single precision, multiplication first.
inline float to_radians(float degrees) { return degrees * evaluation_pi / 180.0f; }

// Sets flush-to-zero and denormals-are-zero on the vector floating-point
// unit for the rest of the run: a single-precision result below the
// smallest normal magnitude becomes 0, and such an operand counts as 0.
void set_flush_to_zero_modes();

// Brings a longitude in degrees into -180..180 with at most one correction
// each way: +360 below -180, then -360 above 180.
float longitude_in_range(float lon_deg);

// Writes `record` to standard output, says that the run waits for Enter,
// and reads one line from standard input. Input that ends before a line
// end ends the run (status 1) with a message.
void operator_pause(const freeform_record& record);

// The two pauses before the monthly loop: the kind of model input
// (bool_simu), then the monthly file with its first record read (97), the
// year of its first record (1979) and the first year read (1987).
void first_operator_pause(const obsmatch_tables& t);
void second_operator_pause(const obsmatch_tables& t);

}  // namespace obsmatch
