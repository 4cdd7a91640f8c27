#include "worker_team.hpp"

#include <algorithm>
#include <utility>

#include "flush_to_zero.hpp"

namespace obsmatch {

unsigned default_thread_count() { return std::max(1u, std::thread::hardware_concurrency()); }

share share_of(std::size_t n, unsigned worker, unsigned workers, std::size_t grain) {
  const std::size_t units = (n + grain - 1) / grain;
  auto boundary = [&](unsigned w) { return std::min(n, units * w / workers * grain); };
  return {boundary(worker), boundary(worker + 1)};
}

worker_team::worker_team(unsigned threads) : size_(std::max(1u, threads)) {
  if (size_ == 1) return;
  threads_.reserve(size_);
  for (unsigned w = 0; w < size_; ++w) threads_.emplace_back([this, w] { work_loop(w); });
}

worker_team::~worker_team() {
  if (threads_.empty()) return;
  {
    std::unique_lock lock(mutex_);
    job_done_.wait(lock, [this] { return busy_ == 0; });
    closing_ = true;
  }
  job_ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void worker_team::start(job work) {
  if (threads_.empty()) {
    work(0, 1);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    job_done_.wait(lock, [this] { return busy_ == 0; });
    work_ = std::move(work);
    busy_ = size_;
    ++generation_;
  }
  job_ready_.notify_all();
}

void worker_team::wait() {
  if (threads_.empty()) return;
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [this] { return busy_ == 0; });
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
    (*work)(worker, size_);
    bool last;
    {
      std::lock_guard lock(mutex_);
      last = --busy_ == 0;
    }
    if (last) job_done_.notify_all();
  }
}

}  // namespace obsmatch
