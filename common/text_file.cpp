#include "text_file.hpp"

#include <cerrno>
#include <vector>
#include <algorithm>

#include "run_stop.hpp"

namespace {

std::vector<text_file*>& open_files() {
  static auto* list = new std::vector<text_file*>;  // outlives exit handlers
  return *list;
}

void forget(text_file* f) {
  auto& list = open_files();
  list.erase(std::remove(list.begin(), list.end(), f), list.end());
}

}  // namespace

text_file::text_file(std::string name, disposition how) : name_(std::move(name)) {
  errno = 0;
  stream_ = std::fopen(name_.c_str(), how == disposition::replace ? "w" : "r");
  if (stream_ == nullptr) stop_platform_error(name_, errno);
  register_closer(&text_file::close_all);
  open_files().push_back(this);
}

text_file::~text_file() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
    forget(this);
  }
}

void text_file::write_line(std::string_view line) {
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), stream_) != line.size() || std::fputc('\n', stream_) == EOF)
    fail(errno);
}

bool text_file::read_line(std::string& line) {
  line.clear();
  errno = 0;
  int c;
  bool any = false;
  while ((c = std::fgetc(stream_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (c == EOF && std::ferror(stream_)) fail(errno);
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++lines_read_;
  return true;
}

void text_file::fail(int error_number) {
  // The failed stream is let go unchecked: its failure is the one reported.
  std::fclose(stream_);
  stream_ = nullptr;
  forget(this);
  stop_platform_error(name_, error_number);
}

int text_file::close_checked() {
  if (stream_ == nullptr) return 0;
  std::FILE* s = stream_;
  stream_ = nullptr;
  forget(this);
  errno = 0;
  const bool failed = std::ferror(s) != 0;
  if (std::fclose(s) == 0 && !failed) return 0;
  return report_platform_error(name_, errno);
}

void text_file::close() {
  const int status = close_checked();
  if (status != 0) stop_after_report(status);
}

int text_file::close_all() {
  // Latest first; every file is closed, whatever fails. Each leaves the
  // list before it is closed, so nothing is allocated here: this also runs
  // when memory has run out.
  int status = 0;
  while (!open_files().empty()) {
    text_file* f = open_files().back();
    forget(f);
    const int s = f->close_checked();
    if (status == 0) status = s;
  }
  return status;
}
