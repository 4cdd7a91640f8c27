// Text files by records (lines).
//
// A file is opened by name with the disposition "old" (it must exist; read
// by lines) or "replace" (created or truncated; written by lines). Every
// failure to open, read, write or close ends the run with a message naming
// the file and the system error, and the error number as exit status.
// Files still open when the run ends are flushed and closed then.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class text_file {
public:
  enum class disposition { old_file, replace };

  text_file(std::string name, disposition how);
  ~text_file();
  text_file(const text_file&) = delete;
  text_file& operator=(const text_file&) = delete;

  // Writes one line and its line end.
  void write_line(std::string_view line);
  // Reads the next line without its line end; false at the end of the file.
  bool read_line(std::string& line);
  // Flushes and closes the file; a failure ends the run.
  void close();

  bool is_open() const { return stream_ != nullptr; }
  const std::string& name() const { return name_; }
  // Number of lines read so far.
  long lines_read() const { return lines_read_; }

  // Closes every file still open, checking each close: a failure is
  // reported and the others are still closed. Returns 0, or the error
  // number of the first failure (a closer of run_stop.hpp).
  static int close_all();

private:
  // Lets the stream go after a failed read or write and ends the run.
  [[noreturn]] void fail(int error_number);
  // Flushes and closes; 0, or the error number of a failure (reported).
  int close_checked();

  std::string name_;
  std::FILE* stream_ = nullptr;
  long lines_read_ = 0;
};
