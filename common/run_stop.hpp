// How a run ends.
//
// Every file that the system opened (text files and netCDF datasets) is
// registered with a closer; the closers run exactly once, whichever way the
// process ends: a stop ordered after a failure, a platform error, or the
// normal end.
#pragma once

#include <string_view>

// Exit status of every stop that ends a run because something failed.
inline constexpr int failed_run_status = 1;

// Ends the run after a reported failure: the stop text, when not empty, as
// one line on standard error; every open file flushed and closed; exit
// status 1.
[[noreturn]] void stop_run(std::string_view stop_text = {});

// Ends the run after a failed operation on a file or a system resource: a
// message naming `what` and the system error on standard error, then every
// open file closed, and the error number as exit status (1 when it is 0).
[[noreturn]] void stop_platform_error(std::string_view what, int error_number);
// The same with a reason of the program's own in place of the system error.
[[noreturn]] void stop_input_error(std::string_view what, std::string_view reason, int status);

// Registers a closer that runs at the end of the process (stop or normal
// end). Closers run in the reverse order of registration.
void register_closer(void (*closer)());

// Runs the closers now (once); later calls do nothing.
void close_everything();
