#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/platform.h"

namespace quillory {

// The event a window's page subscribes to once it can take a tab in.
inline constexpr const char* kAdoptTabEvent = "quillory:adopt-tab";

// Which window a drop at `pointer` lands on: another window's band wins,
// then the caller's own band; nothing means open a new window.
struct DropTarget {
  enum class Kind { Adopt, Own, New } kind = Kind::New;
  const DropSite* site = nullptr;  // the receiving window for Adopt
};

// `accepts` says whether a window can take a tab in now (its page listens).
template <typename Accepts>
DropTarget find_drop_target(const std::vector<DropSite>& sites, ScreenPoint pointer,
                            const std::string& caller, Accepts accepts) {
  const DropSite* own = nullptr;
  for (const DropSite& s : sites) {
    if (!s.band_contains(pointer)) continue;
    if (s.window == caller) own = &s;
    else if (accepts(s.window)) return {DropTarget::Kind::Adopt, &s};
  }
  if (own != nullptr) return {DropTarget::Kind::Own, own};
  return {DropTarget::Kind::New, nullptr};
}

// The ghost as asked for, checked: sizes within 1..4096, the grab offset a
// finite number. Throws CommandError with the argument's name otherwise.
GhostSpec ghost_spec(const std::string& query, double width, double height, double grab_x,
                     double grab_y);

// Where a window's top-left corner goes for a point, limited to the range
// X11 can place a window at (larger values raise errors that end GTK).
int screen_coordinate(double value);

// Opens a document window; replies null.
void open_new_window(Host& host);

// The whole drop: "adopted", "new" or "none" (see the tab strip). The tab's
// text is never lost: a pending tab is stored before its window exists and
// removed again when the window cannot be made.
std::string drop_tab(Host& host, const std::string& caller,
                     const std::string& payload);

// Starts the ghost, replacing any earlier one.
void start_ghost(Host& host, const GhostSpec& spec);
void stop_ghost(Host& host);

}  // namespace quillory
