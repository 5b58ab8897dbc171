#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>

#include "app/platform.h"

namespace quillory {

// The pointer's position on the screen in logical pixels, if it can be read.
std::optional<ScreenPoint> pointer_position();

// The small window that shows a dragged tab under the pointer: a popup
// that stays above, never takes the focus, has no taskbar entry and lets
// every click through to the window below. A timer on the main loop moves
// it with the pointer about once a frame until its flag is cleared.
class DragGhost {
 public:
  DragGhost(WebKitWebContext* context, const GhostSpec& spec,
            std::shared_ptr<std::atomic<bool>> running);
  ~DragGhost();
  DragGhost(const DragGhost&) = delete;
  DragGhost& operator=(const DragGhost&) = delete;

 private:
  static gboolean on_tick(gpointer self);
  // Places the ghost for the pointer; false when the pointer cannot be read.
  bool follow();

  GtkWidget* window_ = nullptr;
  std::shared_ptr<std::atomic<bool>> running_;
  double grab_x_ = 0;  // device pixels, as the page measures them
  double grab_y_ = 0;
  int x_ = 0;
  int y_ = 0;
  bool placed_ = false;
  guint timer_ = 0;
};

}  // namespace quillory
