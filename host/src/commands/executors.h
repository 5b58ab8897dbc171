#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _GMainContext GMainContext;

namespace quillory {

using Task = std::function<void()>;

// Somewhere to run a task: the window system's loop, a worker thread, a pool.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void post(Task task) = 0;
};

// Runs tasks on the thread that runs GLib's default main loop: at once when
// called there, otherwise queued until that loop runs them (in posting order).
class MainLoopExecutor final : public Executor {
 public:
  void post(Task task) override;
};

// Runs tasks on the thread that runs `context`'s loop (a thread of its own,
// such as the transfer endpoint's), queued in posting order.
class ContextExecutor final : public Executor {
 public:
  explicit ContextExecutor(GMainContext* context);
  ~ContextExecutor() override;
  ContextExecutor(const ContextExecutor&) = delete;
  ContextExecutor& operator=(const ContextExecutor&) = delete;

  void post(Task task) override;

 private:
  GMainContext* context_;
};

// A fixed set of threads draining one queue. With one thread, tasks run
// strictly in the order they were posted.
class ThreadPool final : public Executor {
 public:
  explicit ThreadPool(std::size_t threads);
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void post(Task task) override;

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Runs each task at once on the caller's thread (tests).
class InlineExecutor final : public Executor {
 public:
  void post(Task task) override { task(); }
};

}  // namespace quillory
