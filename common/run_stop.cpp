#include "run_stop.hpp"

#include <errno.h>  // program_invocation_short_name
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<closer_function>& closers() {
  // Never destroyed: the closers run from an exit handler.
  static auto* list = new std::vector<closer_function>;
  return *list;
}

// Set while the exit handler runs: from there a stop must not call exit.
bool in_exit_handler = false;
// A failure of standard output is reported once; what is still buffered
// cannot be written anyway.
bool standard_output_failed = false;
stop_hook the_stop_hook = nullptr;
// Set by the program; until then the name it was started under.
const char* own_program_name = nullptr;
// Enough for the message, the closers and the allocator's own fallback
// mapping (1 MB in glibc) when the address space is otherwise spent.
constexpr std::size_t memory_kept_for_stop = std::size_t{4} << 20;
void* kept_for_stop = nullptr;

[[noreturn]] void end_process(int status) {
  if (the_stop_hook != nullptr) the_stop_hook(status);
  if (in_exit_handler) {
    std::fflush(nullptr);
    _exit(status);
  }
  std::exit(status);
}

// Flushes standard output; returns 0, or the status of a failure just
// reported (a failure reported before gives 0).
int standard_output_status() {
  if (standard_output_failed) return 0;
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  const int error_number = errno;
  standard_output_failed = true;
  return report_platform_error("standard output", error_number);
}

void close_at_exit() {
  in_exit_handler = true;
  const int status = close_everything();
  // The process is already ending with some status; a failure while closing
  // replaces it without calling exit again.
  if (status != 0) {
    std::fflush(nullptr);
    _exit(status);
  }
}

}  // namespace

void register_closer(closer_function closer) {
  static bool hooked = false;
  if (!hooked) {
    std::atexit(close_at_exit);
    hooked = true;
  }
  for (closer_function c : closers())
    if (c == closer) return;
  closers().push_back(closer);
}

int close_everything() {
  int status = 0;
  // Each closer leaves the list before it runs: a stop inside one (its
  // report could not be written) goes on with the others, never the same.
  while (!closers().empty()) {
    const closer_function closer = closers().back();
    closers().pop_back();
    const int s = closer();
    if (status == 0) status = s;
  }
  // After the closers: their reports go to standard output too.
  const int s = standard_output_status();
  if (status == 0) status = s;
  std::fflush(nullptr);
  return status;
}

void set_program_name(const char* name) { own_program_name = name; }

int report_failure(std::string_view what, std::string_view reason, int status) {
  const std::string_view program = own_program_name != nullptr ? own_program_name : program_invocation_short_name;
  std::string message;
  if (!program.empty()) {
    message += program;
    message += ": ";
  }
  message += what;
  message += ": ";
  message += reason;
  message += '\n';
  std::fwrite(message.data(), 1, message.size(), stderr);
  return status == 0 ? failed_run_status : status;
}

int report_platform_error(std::string_view what, int error_number) {
  return report_failure(what, error_number != 0 ? std::strerror(error_number) : "failed", error_number);
}

void flush_standard_output() {
  const int status = standard_output_status();
  if (status != 0) stop_after_report(status);
}

void write_standard_output(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return;
  const int error_number = errno;
  const bool reported_before = standard_output_failed;
  standard_output_failed = true;
  stop_after_report(reported_before ? failed_run_status : report_platform_error("standard output", error_number));
}

void stop_after_report(int status) {
  close_everything();
  end_process(status);
}

void write_stop_text(std::string_view stop_text) {
  if (stop_text.empty()) return;
  std::fwrite(stop_text.data(), 1, stop_text.size(), stderr);
  std::fputc('\n', stderr);
}

void stop_run(std::string_view stop_text) {
  // Standard output first, so that its records come before the stop text.
  standard_output_status();
  write_stop_text(stop_text);
  stop_after_report(failed_run_status);
}

void stop_input_error(std::string_view what, std::string_view reason, int status) {
  standard_output_status();
  stop_after_report(report_failure(what, reason, status));
}

void stop_platform_error(std::string_view what, int error_number) {
  standard_output_status();
  stop_after_report(report_platform_error(what, error_number));
}

void keep_memory_for_stop() {
  if (kept_for_stop == nullptr) kept_for_stop = std::malloc(memory_kept_for_stop);
}

void stop_out_of_memory(std::string_view what) {
  std::free(kept_for_stop);
  kept_for_stop = nullptr;
  std::string message = "cannot allocate ";
  message += what;
  stop_platform_error(message, ENOMEM);
}

void set_stop_hook(stop_hook hook) { the_stop_hook = hook; }
