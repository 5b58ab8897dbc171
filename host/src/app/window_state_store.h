#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Where and how a window was last shown.
struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = false;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

// A rectangle of the screen in global coordinates.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A stored placement as it may be shown on the monitors connected now,
// given their work areas. It stays as stored while enough of its top edge
// (where the title bar is drawn) lies on one of them to grab it; otherwise
// it moves into the nearest work area, shrunk to fit if it is larger. No
// work areas known: unchanged.
WindowState fit_to_work_areas(WindowState state, const std::vector<ScreenArea>& work_areas);

// Remembers each window's state by label in one JSON file. The drag ghost
// is never remembered nor restored.
class WindowStateStore {
 public:
  static constexpr const char* kFileName = ".window-state.json";

  explicit WindowStateStore(std::string file);

  std::optional<WindowState> get(const std::string& label) const;
  // Records and writes the store at once (atomically replaced).
  void put(const std::string& label, const WindowState& state);

  static bool is_tracked(const std::string& label) { return label != "ghost"; }

 private:
  void save_locked() const;

  std::string file_;
  mutable std::mutex mutex_;
  std::map<std::string, WindowState> states_;
};

}  // namespace quillory
