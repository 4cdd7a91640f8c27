// Runs a piece of code in a child process and captures what it writes,
// so that routines which end the run can be tested for their records,
// stop texts and exit status.
#pragma once

#include <functional>
#include <string>

struct child_result {
  std::string out;   // standard output
  std::string err;   // standard error
  int status = -1;   // exit status; -1 when killed by a signal
};

// Runs `body` in a forked child; a body that returns exits with status 0.
// `input` is fed to the child's standard input, then closed.
child_result run_in_child(const std::function<void()>& body, const std::string& input = "");

// The head of a failure message ("name: what: reason") written by the
// library or the program's code run inside this test program: the test
// program's own name as it was started, then ": ".
std::string failure_head();

// Runs a program with arguments in `dir`, feeding `input` on standard input.
child_result run_program(const std::string& dir, const std::string& program, const std::string& input = "");
