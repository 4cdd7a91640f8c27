#include "run_stop.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<void (*)()>& closers() {
  // Never destroyed: the closers run from an exit handler.
  static auto* list = new std::vector<void (*)()>;
  return *list;
}

bool closing_done = false;

void close_at_exit() { close_everything(); }

}  // namespace

void register_closer(void (*closer)()) {
  static bool hooked = false;
  if (!hooked) {
    std::atexit(close_at_exit);
    hooked = true;
  }
  for (auto* c : closers())
    if (c == closer) return;
  closers().push_back(closer);
}

void close_everything() {
  if (closing_done) return;
  closing_done = true;
  std::fflush(stdout);
  for (auto it = closers().rbegin(); it != closers().rend(); ++it) (*it)();
  std::fflush(nullptr);
}

void stop_run(std::string_view stop_text) {
  std::fflush(stdout);
  if (!stop_text.empty()) {
    std::fwrite(stop_text.data(), 1, stop_text.size(), stderr);
    std::fputc('\n', stderr);
  }
  close_everything();
  std::exit(failed_run_status);
}

void stop_input_error(std::string_view what, std::string_view reason, int status) {
  std::fflush(stdout);
  std::string message = "obsmatch: ";
  message += what;
  message += ": ";
  message += reason;
  message += '\n';
  std::fwrite(message.data(), 1, message.size(), stderr);
  close_everything();
  std::exit(status == 0 ? failed_run_status : status);
}

void stop_platform_error(std::string_view what, int error_number) {
  stop_input_error(what, error_number != 0 ? std::strerror(error_number) : "failed", error_number);
}
