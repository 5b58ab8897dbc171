#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "commands/reply.h"

namespace quillory {

// Large event payloads (a tab moved between windows carries its whole text)
// wait here for the page instead of travelling inside a script: the page is
// told a one-time id and takes the payload over the transfer endpoint, as
// raw JSON text. Only the window the event was meant for can take it, once.
// Safe to use from any thread.
class EventParcels {
 public:
  // JSON text longer than this is handed over by id.
  static constexpr std::size_t kInlineLimit = 64 * 1024;
  // Parcels a window may leave untaken before the oldest is dropped.
  static constexpr std::size_t kMaxPerWindow = 16;

  // Keeps `json` for `window`; the id to take it by.
  std::string put(const std::string& window, std::string json);
  // The parcel's JSON text, removed; nothing for an unknown id or another window.
  std::optional<std::string> take(const std::string& window, const std::string& id);
  // The window's page is gone: what it did not take is dropped.
  void drop_window(const std::string& window);

 private:
  struct Parcel {
    std::string id;
    std::string window;
    std::string json;
  };
  std::mutex mutex_;
  std::deque<Parcel> parcels_;
};

// The script that hands one event to a page's `window.__quilloryEvent`: the
// payload inline when small, otherwise the id of a parcel kept in `parcels`.
std::string event_script(const std::string& window, const std::string& event, const Json& payload,
                         EventParcels& parcels);

}  // namespace quillory
