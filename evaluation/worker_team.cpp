/*
 * Runs one job at a time on a fixed set of threads. start() stores the job under the mutex, sets
 * busy_ to the team size and raises generation_, then wakes the workers. Each worker runs the job
 * once per generation with its own number, keeps the first exception, and the last one to finish
 * wakes the waiters. wait() and the destructor block until busy_ is zero, and wait() rethrows the
 * kept failure. A team of one starts no thread, and its jobs run on the caller.
 */
#include "worker_team.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "flush_to_zero.hpp"
#include "run_stop.hpp"

namespace obsmatch {

unsigned default_thread_count() { return std::max(1u, std::thread::hardware_concurrency()); }

share share_of(std::size_t n, unsigned worker, unsigned workers, std::size_t grain) {
  // Grain-sized units are spread evenly. For example, n=10, grain=4, workers=2 gives units=3 and
  // boundaries 0, min(10,4)=4 and min(10,12)=10, so the shares are [0,4) and [4,10).
  const std::size_t units = (n + grain - 1) / grain;
  auto boundary = [&](unsigned w) { return std::min(n, units * w / workers * grain); };
  return {boundary(worker), boundary(worker + 1)};
}

worker_team::worker_team(unsigned threads) : size_(std::max(1u, threads)) {
  // An empty threads_ is the mark of the serial path, which start(), wait() and the destructor all
  // test.
  if (size_ == 1) return;
  try {
    threads_.reserve(size_);
    for (unsigned w = 0; w < size_; ++w) threads_.emplace_back([this, w] { work_loop(w); });
  } catch (const std::system_error& e) {
    // The threads that did start are counted before stop_workers() clears the vector.
    const std::size_t started = threads_.size();
    stop_workers();
    stop_platform_error("cannot start worker thread " + std::to_string(started + 1) + " of " +
                            std::to_string(size_),
                        e.code().value());
  } catch (...) {
    // Joinable threads must not be destroyed with the vector.
    stop_workers();
    throw;
  }
}

worker_team::~worker_team() {
  if (threads_.empty()) return;
  {
    std::unique_lock lock(mutex_);
    // Any failure of this last job is dropped here, not rethrown.
    job_done_.wait(lock, [this] { return busy_ == 0; });
  }
  stop_workers();
}

void worker_team::stop_workers() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  job_ready_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void worker_team::wait_for_workers(std::unique_lock<std::mutex>& lock) {
  job_done_.wait(lock, [this] { return busy_ == 0; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void worker_team::start(job work) {
  if (threads_.empty()) {
    work(0, 1);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    // A job still running is waited for, and its failure is thrown before the new job is handed
    // out.
    wait_for_workers(lock);
    work_ = std::move(work);
    busy_ = size_;
    // Each worker remembers the last generation it ran, so a spurious wakeup never reruns a job.
    ++generation_;
  }
  job_ready_.notify_all();
}

void worker_team::wait() {
  if (threads_.empty()) return;
  std::unique_lock lock(mutex_);
  wait_for_workers(lock);
}

void worker_team::work_loop(unsigned worker) {
  // The modes of the main thread, set here rather than inherited.
  set_flush_to_zero_modes();
  unsigned long long done = 0;
  for (;;) {
    const job* work;
    {
      std::unique_lock lock(mutex_);
      job_ready_.wait(lock, [&] { return closing_ || generation_ != done; });
      if (closing_) return;
      done = generation_;
      work = &work_;
    }
    // work_ is not replaced before every worker has reported this job done.
    // What the job throws goes to the thread that waits for it (an
    // exception leaving a thread would end the process).
    std::exception_ptr failed;
    try {
      (*work)(worker, size_);
    } catch (...) {
      failed = std::current_exception();
    }
    bool last;
    {
      std::lock_guard lock(mutex_);
      if (failed && !failure_) failure_ = failed;
      last = --busy_ == 0;
    }
    if (last) job_done_.notify_all();
  }
}

}  // namespace obsmatch
