/*
 * Queues hand-overs from any thread and posts a drain to the main thread, which handles them in
 * arrival order once start() has set the handler.
 */
#include "app/second_launches.h"

namespace quillory {

void SecondLaunches::arrived(Handover handover) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(handover));
  }
  main_thread_.post([this] { handle_waiting(); });
}

void SecondLaunches::start(std::function<void(const Handover&)> handle) {
  handle_ = std::move(handle);
  handle_waiting();
}

void SecondLaunches::handle_waiting() {
  if (!handle_) return;
  for (;;) {
    Handover next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (waiting_.empty()) return;
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // Runs outside the lock, so arrived() can keep queuing meanwhile.
    handle_(next);
  }
}

}  // namespace quillory
