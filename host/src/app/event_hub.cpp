/*
 * Keeps, per window label, the events its page listens to and a queue of kept events still waiting
 * for a listener. emit goes through send, which delivers at once to a listening window, queues a
 * kept event otherwise, and drops any other event. listen then flushes the queued events of that
 * name. page_changed forgets the subscriptions but keeps the queue, while window_closed drops both
 * before telling each watcher.
 */
#include "app/event_hub.h"

namespace quillory {

void EventHub::window_opened(const std::string& window) { windows_.try_emplace(window); }

void EventHub::window_closed(const std::string& window) {
  windows_.erase(window);
  for (const auto& watcher : closed_watchers_) watcher(window);
}

void EventHub::page_changed(const std::string& window) {
  // Pending events survive, so the reloaded page gets them once it listens again.
  if (auto it = windows_.find(window); it != windows_.end()) it->second.listening.clear();
}

void EventHub::listen(const std::string& window, const std::string& event) {
  auto& w = windows_[window];
  w.listening.insert(event);
  // Deliver what waited for this event, in the order it arrived.
  std::deque<Pending> waiting;
  // Matches are moved out before any delivery, so pending is not walked while sink_ runs. Other
  // events keep their place and order.
  for (auto it = w.pending.begin(); it != w.pending.end();) {
    if (it->event == event) {
      waiting.push_back(std::move(*it));
      it = w.pending.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& p : waiting) sink_.deliver(window, p.event, p.payload);
}

void EventHub::unlisten(const std::string& window, const std::string& event) {
  if (auto it = windows_.find(window); it != windows_.end()) it->second.listening.erase(event);
}

bool EventHub::listens(const std::string& window, const std::string& event) const {
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.listening.count(event) != 0;
}

void EventHub::send(const std::string& window, WindowEvents& w, const std::string& event,
                    const Json& payload, bool keep) {
  if (w.listening.count(event) != 0) {
    sink_.deliver(window, event, payload);
  } else if (keep) {
    // With 256 events queued, the 257th kept event evicts the oldest.
    if (w.pending.size() >= kMaxPending) w.pending.pop_front();
    w.pending.push_back({event, payload});
  }
}

void EventHub::emit(const std::string& event, const Json& payload,
                    const std::optional<std::string>& target, bool keep_until_heard) {
  if (target) {
    // An unknown target gets nothing, not even a kept event.
    if (auto it = windows_.find(*target); it != windows_.end()) {
      send(it->first, it->second, event, payload, keep_until_heard);
    }
    return;
  }
  for (auto& [label, w] : windows_) send(label, w, event, payload, keep_until_heard);
}

}  // namespace quillory
