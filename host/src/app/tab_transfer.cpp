/*
 * Checks drag-ghost arguments and carries out a tab drop between windows. drop_tab parses the tab,
 * stops the ghost, picks a target with find_drop_target and reserves the tab's source PDFs under
 * the receiving window's label. It then either emits the adopt event to that window or stores the
 * tab in pending_tabs and opens a new window at the pointer. The ghost's running flag is a shared
 * atomic kept in SharedStates, so stop_ghost can signal whichever follower is active.
 */
#include "app/tab_transfer.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr int kMaxGhostSide = 4096;
// X11 keeps window positions in 16 bits.
constexpr double kMinCoordinate = -32768;
constexpr double kMaxCoordinate = 32767;
// A window opened by a drop appears with its tab strip under the pointer.
constexpr double kNewWindowLeftOfPointer = 120;
constexpr double kNewWindowAbovePointer = 20;

// Returns value unchanged or throws CommandError naming the argument, so NaN and infinities never
// reach round or clamp.
double finite(const char* key, double value) {
  if (!std::isfinite(value)) {
    throw CommandError(std::string("invalid args `") + key +
                       "` for command `ghost_start`: not a finite number");
  }
  return value;
}

// Rounds, then clamps to 1..4096: e.g. 0.4 rounds to 0 and becomes 1, and 5000 becomes 4096.
int ghost_side(const char* key, double value) {
  return static_cast<int>(std::clamp(std::round(finite(key, value)), 1.0, double(kMaxGhostSide)));
}

}  // namespace

GhostSpec ghost_spec(const std::string& query, double width, double height, double grab_x,
                     double grab_y) {
  return GhostSpec{query, ghost_side("width", width), ghost_side("height", height),
                   std::clamp(finite("grabX", grab_x), kMinCoordinate, kMaxCoordinate),
                   std::clamp(finite("grabY", grab_y), kMinCoordinate, kMaxCoordinate)};
}

// NaN maps to 0 and infinities clamp to the 16-bit range; trunc drops the fraction toward zero,
// e.g. -10.7 becomes -10.
int screen_coordinate(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::trunc(std::clamp(value, kMinCoordinate, kMaxCoordinate)));
}

void open_new_window(Host& host) {
  host.platform.open_document_window(host.states.next_window_label(), std::nullopt);
}

std::string drop_tab(Host& host, const std::string& caller, const std::string& payload) {
  // Parses without exceptions; a discarded value marks text that is not JSON.
  Json tab = Json::parse(payload, nullptr, false);
  if (tab.is_discarded()) {
    throw CommandError("invalid args `payload` for command `drop_tab`: not JSON text");
  }
  std::optional<ScreenPoint> pointer = host.platform.pointer();
  if (!pointer) throw CommandError("The pointer position cannot be read");
  // The ghost is stopped before a target is chosen, also when the drop then lands on the caller's
  // own window.
  stop_ghost(host);

  // A window whose page has not subscribed yet would drop the tab on the floor.
  auto accepts = [&](const std::string& window) {
    return host.events.listens(window, kAdoptTabEvent);
  };
  std::vector<DropSite> sites = host.platform.drop_sites();
  DropTarget target = find_drop_target(sites, *pointer, caller, accepts);
  // The tab's source PDFs stay kept until the receiving window reports them.
  auto reserve_sources = [&](const std::string& window) {
    host.states.pdf_sources.with([&](PdfSourceUse& use) { use.in_transit(window, pdf_source_ids_of_tab(tab)); });
  };
  if (target.kind == DropTarget::Kind::Adopt) {
    const DropSite site = *target.site;
    reserve_sources(site.window);
    // x is the pointer's distance from the receiving window's client-area left edge.
    host.events.emit(kAdoptTabEvent, Json{{"tab", std::move(tab)}, {"x", pointer->x - site.client_left}},
                     site.window);
    host.platform.present(site.window);
    return "adopted";
  }
  // A drop on the caller's own band changes nothing.
  if (target.kind == DropTarget::Kind::Own) return "none";

  // Stored before the window exists, so its page can never ask too early.
  std::string label = host.states.next_window_label();
  reserve_sources(label);
  // Stores the raw payload text, not the parsed Json, under the label the new window will get.
  host.states.pending_tabs.with([&](auto& m) { m[label] = payload; });
  try {
    host.platform.open_document_window(
        label, ScreenPoint{pointer->x - kNewWindowLeftOfPointer, pointer->y - kNewWindowAbovePointer});
  } catch (...) {
    // If opening the window throws, both the pending tab and the source reservation are undone
    // before the exception is rethrown.
    host.states.pending_tabs.with([&](auto& m) { m.erase(label); });
    host.states.pdf_sources.with([&](PdfSourceUse& use) { use.window_closed(label); });
    throw;
  }
  return "new";
}

void start_ghost(Host& host, const GhostSpec& spec) {
  // The earlier follower's flag is set false before a new flag is made.
  stop_ghost(host);
  auto running = std::make_shared<std::atomic<bool>>(true);
  host.platform.show_ghost(spec, running);
  host.states.ghost.with([&](auto& flag) { flag = std::move(running); });
}

void stop_ghost(Host& host) {
  // exchange takes the flag out under the mutex, so a second stop finds null and stores nothing;
  // close_ghost is still called each time.
  auto flag = host.states.ghost.with([](auto& f) { return std::exchange(f, nullptr); });
  if (flag) flag->store(false);
  host.platform.close_ghost();
}

}  // namespace quillory
