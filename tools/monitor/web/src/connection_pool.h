// The web server's worker threads: a fixed number of them and a bounded
// queue of accepted connections. When the queue is full the accepting thread
// waits, so further connections wait in the kernel's backlog instead of in
// memory. Only the server's own threads ever wait here, never the frame loop.
#ifndef HALVEX_MONITOR_CONNECTION_POOL_H
#define HALVEX_MONITOR_CONNECTION_POOL_H

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace monitor {

class ConnectionPool : public httplib::TaskQueue {
 public:
  ConnectionPool(size_t threads, size_t queued);
  ~ConnectionPool() override;
  ConnectionPool(const ConnectionPool &) = delete;
  ConnectionPool &operator=(const ConnectionPool &) = delete;

  void enqueue(std::function<void()> connection) override;
  void shutdown() override;  // serves what is queued, then joins the threads

 private:
  void work();

  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_CONNECTION_POOL_H
