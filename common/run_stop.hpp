// How a run ends.
//
// Every file that the system opened (text files and netCDF datasets) is
// registered with a closer; the closers run once each, whichever way the
// process ends: a stop ordered after a failure, a platform error, or the
// normal end. A failure met while closing is reported once and makes the
// exit status non-zero; the other files are still closed.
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

// Keeps back a little memory for the stop after a failed allocation, so
// that its message and the closers can still have what they need however
// little is left. Called once at start-up; without it the stop goes ahead
// all the same.
void keep_memory_for_stop();
// Ends the run after an allocation failed: the memory kept back is let go,
// then "cannot allocate " and `what`, with the system's text for ENOMEM, on
// standard error, every open file closed, and ENOMEM as exit status.
[[noreturn]] void stop_out_of_memory(std::string_view what);

// Writes a stop text, when not empty, as one line on standard error.
void write_stop_text(std::string_view stop_text);

// Ends the run after a failure that has already been reported: every open
// file closed, `status` as exit status.
[[noreturn]] void stop_after_report(int status);

// Writes the one-line message of a failure ("program: what: reason") on
// standard error without ending the run, and returns the exit status that
// the failure calls for: `status`, or 1 when it is 0.
int report_failure(std::string_view what, std::string_view reason, int status);

// The name that begins those messages is the one the program gives itself
// here (a text that lasts the whole run, such as a literal), so that it does
// not depend on how the program was started. Until then it is the name the
// process was started under (glibc's program_invocation_short_name), so
// that a failure of the library inside another program names that program;
// when that name is empty the message begins with `what`.
void set_program_name(const char* name);
// The same with the system's text for `error_number` as the reason.
int report_platform_error(std::string_view what, int error_number);

// Flushes standard output; a failed write or flush ends the run with a
// message on standard error and the error number as exit status. A failure
// of standard output is reported once, whoever meets it first.
void flush_standard_output();
// Writes `text` to standard output, as flush_standard_output on failure.
void write_standard_output(std::string_view text);

// A closer closes what it owns, reports each failure itself (one message
// each, never ending the run) and returns 0, or the exit status of its
// first failure.
using closer_function = int (*)();

// Registers a closer that runs at the end of the process (stop or normal
// end). Closers run in the reverse order of registration; a closer that
// has run is registered again by the next call.
void register_closer(closer_function closer);

// Runs every registered closer and flushes standard output. Returns 0 when
// everything closed, otherwise the exit status of the first failure (each
// failure already reported). The normal end of a run returns its result as
// the exit status.
int close_everything();

// A test harness that runs the stopping code in its own process (a fuzzer)
// takes over the end of the process here: after the message and the
// closers, a stop calls the hook with its exit status instead of ending the
// process. The hook must not return (it throws or jumps back into the
// harness); nullptr restores the end of the process.
using stop_hook = void (*)(int status);
void set_stop_hook(stop_hook hook);
