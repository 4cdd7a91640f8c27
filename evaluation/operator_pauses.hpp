// The operator pauses of the run: a record on standard output, then the
// run waits for the operator to press Enter.
#pragma once

#include "freeform_record.hpp"
#include "tables.hpp"

namespace obsmatch {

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
