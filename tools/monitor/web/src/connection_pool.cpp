#include "connection_pool.h"

#include <utility>

namespace monitor {

ConnectionPool::ConnectionPool(size_t threads, size_t queued) : limit_(queued == 0 ? 1 : queued) {
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ConnectionPool::~ConnectionPool() { shutdown(); }

void ConnectionPool::enqueue(std::function<void()> connection) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < limit_; });
    queue_.push_back(std::move(connection));
  }
  changed_.notify_all();
}

void ConnectionPool::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread &thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void ConnectionPool::work() {
  for (;;) {
    std::function<void()> connection;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, nothing left to serve
      connection = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    connection();  // serves the connection and closes its socket
  }
}

}  // namespace monitor
