#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "app/single_instance.h"
#include "commands/executors.h"

namespace quillory {

// Hand-overs of later launches arrive on the single-instance listener thread
// at any moment, the first ones possibly while this instance is still
// starting. They wait here and are handled on the main thread, one at a time
// in the order they arrived, once the host has started handling them.
class SecondLaunches {
 public:
  explicit SecondLaunches(Executor& main_thread) : main_thread_(main_thread) {}
  SecondLaunches(const SecondLaunches&) = delete;
  SecondLaunches& operator=(const SecondLaunches&) = delete;

  // Any thread.
  void arrived(Handover handover);

  // Main thread: handles the waiting hand-overs now and every later one as
  // it arrives.
  void start(std::function<void(const Handover&)> handle);
  // Main thread: nothing is handled any more (the host is going away).
  void stop() { handle_ = nullptr; }

 private:
  void handle_waiting();

  Executor& main_thread_;
  std::mutex mutex_;
  std::deque<Handover> waiting_;
  std::function<void(const Handover&)> handle_;  // main thread only
};

}  // namespace quillory
