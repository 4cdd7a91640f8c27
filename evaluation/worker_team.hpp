// A fixed team of worker threads that run one job at a time, each worker
// on its own share, while the calling thread waits or does other work.
//
// The monthly loop and the period sums use it to spread the cube's memory
// traffic (first touch of its pages, the writes, the plane-apart reads)
// over the cores. Every worker sets flush-to-zero and denormals-are-zero
// before it computes anything, so its results are those of the main
// thread. A team of one thread starts no thread at all: the job runs on
// the calling thread, which keeps a plain serial path for measurements and
// for a machine with one core.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace obsmatch {

// Threads to use by default: every core the machine has (at least 1).
unsigned default_thread_count();

// The share [begin, end) of worker `worker` of `workers` in n items, the
// shares contiguous and in worker order, their sizes multiples of `grain`
// except the last.
struct share {
  std::size_t begin;
  std::size_t end;
};
share share_of(std::size_t n, unsigned worker, unsigned workers, std::size_t grain = 1);

class worker_team {
public:
  // A job gets the worker's number (0 to size() - 1) and the team size.
  using job = std::function<void(unsigned worker, unsigned workers)>;

  // A thread that cannot be started ends the run with a message and the
  // system's error number as exit status, after the workers already
  // started have been stopped; memory for the team that cannot be had
  // throws std::bad_alloc, as any allocation does.
  explicit worker_team(unsigned threads = default_thread_count());
  // Waits for the job in hand, then stops and joins the workers.
  ~worker_team();
  worker_team(const worker_team&) = delete;
  worker_team& operator=(const worker_team&) = delete;

  unsigned size() const { return size_; }

  // Hands `work` to every worker and returns at once; with a team of one,
  // runs it here and returns when it is done. At most one job is in hand:
  // call wait() before the next start().
  void start(job work);
  // Returns when every worker has finished the job in hand. An exception
  // that the job threw on a worker (the first one, if several did) is
  // thrown again here, on the calling thread.
  void wait();
  // start() and wait().
  void run(job work) {
    start(std::move(work));
    wait();
  }

private:
  void work_loop(unsigned worker);
  // Waits with `lock` held until no worker is busy, then throws what the
  // last job threw, if anything.
  void wait_for_workers(std::unique_lock<std::mutex>& lock);
  // Stops and joins the workers; nothing may be in hand.
  void stop_workers();

  unsigned size_;
  std::mutex mutex_;
  std::condition_variable job_ready_;
  std::condition_variable job_done_;
  job work_;
  unsigned long long generation_ = 0;  // jobs started so far
  unsigned busy_ = 0;                  // workers still on the job in hand
  bool closing_ = false;
  std::exception_ptr failure_;         // what a worker's job threw
  std::vector<std::thread> threads_;
};

}  // namespace obsmatch
