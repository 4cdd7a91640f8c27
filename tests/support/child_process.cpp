/*
 * Forks a child whose standard output, error and input are pipes, then in the parent polls those
 * pipes together. It appends what the child writes, feeds it `input`, and stops once both output
 * pipes reach end of file; it then waits for the child's exit status. run_in_child and run_program
 * both go through run_forked. run_program's body changes directory and execs the program, ending
 * with 126 or 127 when either step fails.
 */
#include "child_process.hpp"

#include <errno.h>  // program_invocation_short_name
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <signal.h>

namespace {

child_result run_forked(const std::function<void()>& child_body, const std::string& input) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) std::abort();
  // Flushes every stdio buffer before the fork; otherwise text still buffered here would be
  // written again when the child's exit() flushes its copy.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    dup2(in_pipe[0], 0);
    // Every pipe end is closed once dup2 has copied it. If the child kept in_pipe[1] open, its
    // standard input would never reach end of file.
    close(out_pipe[0]); close(err_pipe[0]); close(in_pipe[1]);
    close(out_pipe[1]); close(err_pipe[1]); close(in_pipe[0]);
    child_body();
    std::exit(0);
  }
  // The parent drops its write ends so that a read returns 0 once the child and what it executes
  // have closed theirs.
  close(out_pipe[1]); close(err_pipe[1]); close(in_pipe[0]);
  // A write to a child that has closed its standard input then fails with an error, which closes
  // the pipe, instead of killing the test process.
  signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  bool in_open = true;
  // With no input, the child reads end of file at once.
  if (input.empty()) { close(in_pipe[1]); in_open = false; }
  child_result r;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) { fds[n] = {out_pipe[0], POLLIN, 0}; out_i = n++; }
    if (err_open) { fds[n] = {err_pipe[0], POLLIN, 0}; err_i = n++; }
    if (in_open) { fds[n] = {in_pipe[1], POLLOUT, 0}; in_i = n++; }
    // A failed poll (an interrupting signal, say) is simply retried.
    if (poll(fds, n, -1) < 0) continue;
    char buf[65536];
    // Any event, including a hang-up, leads to a read; a read of 0 marks end of file. Draining
    // both pipes in one loop keeps a child blocked on a full pipe from stalling the run.
    if (out_i >= 0 && fds[out_i].revents) {
      ssize_t k = read(out_pipe[0], buf, sizeof buf);
      if (k <= 0) out_open = false; else r.out.append(buf, static_cast<std::size_t>(k));
    }
    if (err_i >= 0 && fds[err_i].revents) {
      ssize_t k = read(err_pipe[0], buf, sizeof buf);
      if (k <= 0) err_open = false; else r.err.append(buf, static_cast<std::size_t>(k));
    }
    if (in_i >= 0 && fds[in_i].revents) {
      // Writes may be partial; `written` carries on from where the last one stopped.
      ssize_t k = write(in_pipe[1], input.data() + written, input.size() - written);
      if (k <= 0) { close(in_pipe[1]); in_open = false; }
      else {
        written += static_cast<std::size_t>(k);
        if (written == input.size()) { close(in_pipe[1]); in_open = false; }
      }
    }
  }
  if (in_open) close(in_pipe[1]);
  close(out_pipe[0]); close(err_pipe[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return r;
}

}  // namespace

child_result run_in_child(const std::function<void()>& body, const std::string& input) {
  return run_forked(body, input);
}

child_result run_program(const std::string& dir, const std::string& program, const std::string& input) {
  return run_forked([&] {
    if (chdir(dir.c_str()) != 0) std::_Exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }, input);
}

std::string failure_head() { return std::string(program_invocation_short_name) + ": "; }
