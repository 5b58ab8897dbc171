#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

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
