/*
 * Tests SecondLaunches, which receives Handover records from later launches on a listener thread
 * and passes them to a handler on the main thread through an Executor. It also tests
 * MainLoopExecutor, which queues tasks on the GLib main context. Hand-overs that arrive before
 * start are held and handled in arrival order once start supplies the handler. Hand-overs that
 * arrive after stop are not handled.
 */
#include "app/second_launches.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

using namespace quillory;

namespace {

// The main thread's loop, turned by hand.
class HandTurnedLoop final : public Executor {
 public:
  // post may be called from the listener thread, which is why the queue is locked.
  void post(Task task) override {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // The lock is released before each task runs, so a task can post again without deadlocking the
  // non-recursive mutex. Those tasks are run in the same call.
  void run_posted() {
    for (;;) {
      Task next;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return;
        next = std::move(tasks_.front());
        tasks_.pop_front();
      }
      next();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<Task> tasks_;
};

// Joining the thread means every arrived call has returned, although the work it posted may still
// be waiting on the loop.
void arrive_from_listener(SecondLaunches& launches, std::vector<std::string> files) {
  std::thread listener([&] {
    for (const auto& f : files) launches.arrived(Handover{"/work", {"quillory", f}});
  });
  listener.join();
}

TEST(SecondLaunchesTest, WaitUntilStartedThenAreHandledInOrderOnTheMainThread) {
  HandTurnedLoop loop;
  SecondLaunches launches(loop);
  arrive_from_listener(launches, {"a.md", "b.md", "c.md"});
  // Turning the loop before start handles nothing, and all three hand-overs stay held.
  loop.run_posted();  // the loop turns before the main window exists

  std::vector<std::string> handled;
  const auto main_thread = std::this_thread::get_id();
  // start handles the held hand-overs right away on the calling thread, as the next check shows
  // without running the loop.
  launches.start([&](const Handover& h) {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    handled.push_back(h.argv.at(1));
  });
  EXPECT_EQ(handled, (std::vector<std::string>{"a.md", "b.md", "c.md"}));

  arrive_from_listener(launches, {"d.md", "e.md"});
  // After start, new arrivals wait on the loop and are handled only when it runs.
  EXPECT_EQ(handled.size(), 3u);
  loop.run_posted();
  EXPECT_EQ(handled, (std::vector<std::string>{"a.md", "b.md", "c.md", "d.md", "e.md"}));

  // After stop, f.md never reaches the handler, even when the loop runs.
  launches.stop();
  arrive_from_listener(launches, {"f.md"});
  loop.run_posted();
  EXPECT_EQ(handled.size(), 5u);
}

TEST(MainLoopExecutorTest, TasksFromAnotherThreadWaitForTheLoopEvenBeforeItRuns) {
  MainLoopExecutor main_loop;
  std::vector<std::string> order;
  std::thread::id ran_on;
  std::thread other([&] {
    for (const char* name : {"first", "second"}) {
      main_loop.post([&order, &ran_on, name] {
        order.push_back(name);
        ran_on = std::this_thread::get_id();
      });
    }
  });
  other.join();
  // Nothing runs until the main context is turned here. Non-blocking iteration continues while
  // events are pending, and the tasks run in the order they were posted, on this thread.
  EXPECT_TRUE(order.empty());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
