#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/reply.h"

namespace quillory {

// Hands one event to one window's page.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void deliver(const std::string& window, const std::string& event, const Json& payload) = 0;
};

// Routes host events to the windows whose pages listen to them. An event
// marked as kept is held for a window until its page subscribes, so a file
// named by a later launch is never lost while the page is still booting or
// reloading. Used on the main thread only.
class EventHub {
 public:
  explicit EventHub(EventSink& sink) : sink_(sink) {}

  void window_opened(const std::string& window);
  void window_closed(const std::string& window);
  // Called with the label of every window that closes from now on.
  void on_window_closed(std::function<void(const std::string&)> watcher) {
    closed_watchers_.push_back(std::move(watcher));
  }
  bool has_window(const std::string& window) const { return windows_.count(window) != 0; }
  // The labels of the open windows, sorted.
  std::vector<std::string> windows() const {
    std::vector<std::string> labels;
    for (const auto& entry : windows_) labels.push_back(entry.first);
    return labels;
  }
  // The first open window by label ("main" sorts before "win-<n>").
  std::optional<std::string> first_window() const {
    if (windows_.empty()) return std::nullopt;
    return windows_.begin()->first;
  }

  // The window's page is gone or a new one has loaded: the window listens to
  // nothing until the new page registers again, and kept events wait for it.
  void page_changed(const std::string& window);

  void listen(const std::string& window, const std::string& event);
  void unlisten(const std::string& window, const std::string& event);
  bool listens(const std::string& window, const std::string& event) const;

  // Sends to `target`, or to every window when there is none.
  void emit(const std::string& event, const Json& payload,
            const std::optional<std::string>& target = std::nullopt, bool keep_until_heard = false);

 private:
  struct Pending {
    std::string event;
    Json payload;
  };
  struct WindowEvents {
    std::set<std::string> listening;
    std::deque<Pending> pending;
  };
  static constexpr std::size_t kMaxPending = 256;

  void send(const std::string& window, WindowEvents& w, const std::string& event,
            const Json& payload, bool keep);

  EventSink& sink_;
  std::map<std::string, WindowEvents> windows_;
  std::vector<std::function<void(const std::string&)>> closed_watchers_;
};

}  // namespace quillory
