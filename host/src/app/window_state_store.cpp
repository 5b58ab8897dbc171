/*
 * Stores window placements per label in a JSON file and adapts them to the monitors connected now.
 * The constructor loads the entries that parse, skipping malformed ones and the untracked label.
 * put updates the map under the mutex and rewrites the whole file through a temporary file and a
 * rename. fit_to_work_areas keeps a placement whose top edge can be grabbed on some work area, and
 * otherwise clamps it into the area whose center is nearest.
 */
#include "app/window_state_store.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace quillory {

namespace {

using Json = nlohmann::json;

// The four geometry fields must be integers and the size positive, or the entry is dropped; flags
// that are missing or not boolean keep their defaults.
std::optional<WindowState> from_json(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  WindowState s;
  auto num = [&](const char* k, int& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<int>();
    return true;
  };
  auto flag = [&](const char* k, bool& out) {
    if (auto it = j.find(k); it != j.end() && it->is_boolean()) out = it->get<bool>();
  };
  if (!num("x", s.x) || !num("y", s.y) || !num("width", s.width) || !num("height", s.height)) {
    return std::nullopt;
  }
  if (s.width <= 0 || s.height <= 0) return std::nullopt;
  flag("maximized", s.maximized);
  flag("visible", s.visible);
  flag("decorated", s.decorated);
  flag("fullscreen", s.fullscreen);
  return s;
}

Json to_json(const WindowState& s) {
  return Json{{"x", s.x},           {"y", s.y},
              {"width", s.width},   {"height", s.height},
              {"maximized", s.maximized}, {"visible", s.visible},
              {"decorated", s.decorated}, {"fullscreen", s.fullscreen}};
}

// How much of a window's top edge must show on a monitor to be grabbed.
constexpr int kGrabWidth = 64;
constexpr int kGrabHeight = 32;

// Compares centers in long long so sums of int coordinates cannot overflow; e.g. a 100-wide window
// at x=0 has its center at 50.
long long distance_squared(const WindowState& s, const ScreenArea& a) {
  long long dx = (s.x + s.width / 2LL) - (a.x + a.width / 2LL);
  long long dy = (s.y + s.height / 2LL) - (a.y + a.height / 2LL);
  return dx * dx + dy * dy;
}

// Grabbable when the horizontal overlap is at least 64 px (or the whole width if narrower) and the
// top edge lies between the area's top and 32 px above its bottom; e.g. x=-900, width 1000 on an
// area at x=0, width 1920 gives overlap min(100,1920) - max(-900,0) = 100 >= 64.
bool can_grab(const WindowState& s, const ScreenArea& a) {
  long long overlap = std::min<long long>(s.x + static_cast<long long>(s.width),
                                          a.x + static_cast<long long>(a.width)) -
                      std::max(s.x, a.x);
  return overlap >= std::min(s.width, kGrabWidth) && s.y >= a.y &&
         s.y <= a.y + static_cast<long long>(a.height) - kGrabHeight;
}

}  // namespace

WindowState fit_to_work_areas(WindowState state, const std::vector<ScreenArea>& work_areas) {
  const ScreenArea* nearest = nullptr;
  for (const auto& area : work_areas) {
    // Empty areas are skipped, so they can neither hold the window nor be the nearest.
    if (area.width <= 0 || area.height <= 0) continue;
    if (can_grab(state, area)) return state;
    if (nearest == nullptr || distance_squared(state, area) < distance_squared(state, *nearest)) {
      nearest = &area;
    }
  }
  if (nearest == nullptr) return state;
  // Shrinking first keeps clamp's bounds ordered; e.g. a 2500-wide window on a 1920-wide area at
  // x=0 becomes 1920 wide and x is clamped to [0, 0].
  state.width = std::min(state.width, nearest->width);
  state.height = std::min(state.height, nearest->height);
  state.x = std::clamp(state.x, nearest->x, nearest->x + nearest->width - state.width);
  state.y = std::clamp(state.y, nearest->y, nearest->y + nearest->height - state.height);
  return state;
}

WindowStateStore::WindowStateStore(std::string file) : file_(std::move(file)) {
  std::ifstream in(file_);
  // A missing or unreadable file leaves the store empty.
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // Parses without throwing; a result that is not an object, including discarded text, is ignored.
  Json all = Json::parse(text.str(), nullptr, false);
  if (!all.is_object()) return;
  for (auto& [label, value] : all.items()) {
    if (!is_tracked(label)) continue;
    if (auto s = from_json(value)) states_[label] = *s;
  }
}

std::optional<WindowState> WindowStateStore::get(const std::string& label) const {
  if (!is_tracked(label)) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = states_.find(label);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

void WindowStateStore::put(const std::string& label, const WindowState& state) {
  if (!is_tracked(label)) return;
  std::lock_guard lock(mutex_);
  auto it = states_.find(label);
  // An unchanged state skips the write.
  if (it != states_.end() && it->second == state) return;
  states_[label] = state;
  // Saves while the mutex is held, so concurrent puts write one after the other.
  save_locked();
}

void WindowStateStore::save_locked() const {
  Json all = Json::object();
  for (const auto& [label, s] : states_) all[label] = to_json(s);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
  // The pid in the temporary name keeps two processes from writing the same temporary file; the
  // rename then replaces the target in one step.
  std::string tmp = file_ + "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << all.dump(2);
    // A failed write removes the temporary file and leaves the old file as it was.
    if (!out.flush()) {
      std::filesystem::remove(tmp, ec);
      return;
    }
  }
  std::filesystem::rename(tmp, file_, ec);
  if (ec) std::filesystem::remove(tmp, ec);
}

}  // namespace quillory
