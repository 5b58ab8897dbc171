#include "commands/executors.h"

#include <glib.h>

#include <memory>

namespace quillory {

namespace {

// Queued even when no loop runs yet: GLib's own invoke would run the task
// right here on a thread that manages to acquire an idle context, and window
// and event code must only ever run on the main thread.
void queue_on(GMainContext* context, Task task) {
  auto* boxed = new Task(std::move(task));  // owned by the idle source until it runs
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<Task*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

}  // namespace

void MainLoopExecutor::post(Task task) {
  GMainContext* context = g_main_context_default();
  if (g_main_context_is_owner(context)) {
    task();
    return;
  }
  queue_on(context, std::move(task));
}

ContextExecutor::ContextExecutor(GMainContext* context) : context_(g_main_context_ref(context)) {}

ContextExecutor::~ContextExecutor() { g_main_context_unref(context_); }

void ContextExecutor::post(Task task) { queue_on(context_, std::move(task)); }

ThreadPool::ThreadPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void ThreadPool::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace quillory
