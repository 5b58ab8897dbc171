/*
 * Shows a dragged tab as a click-through popup that holds a web view of the ghost page, and moves
 * it with the pointer. The constructor builds the window, places it once, shows it, then starts a
 * main-loop timer that calls follow about every 16 ms. follow subtracts the grab offset from the
 * pointer position, so the spot where the tab was grabbed stays under the pointer. The timer
 * removes itself once the shared running flag turns false. The destructor removes a timer that is
 * still running and destroys the window.
 */
#include "platform/gtk/drag_ghost.h"

#include "app/tab_transfer.h"

namespace quillory {

namespace {

// About one frame at 60 Hz.
constexpr guint kFollowIntervalMs = 16;

}  // namespace

// Any step can fail: there may be no display, no seat or no pointer device, and each case gives
// nullopt.
std::optional<ScreenPoint> pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::nullopt;
  ScreenPoint p;
  gdk_device_get_position_double(pointer, nullptr, &p.x, &p.y);
  return p;
}

DragGhost::DragGhost(WebKitWebContext* context, const GhostSpec& spec,
                     std::shared_ptr<std::atomic<bool>> running)
    : running_(std::move(running)), grab_x_(spec.grab_x), grab_y_(spec.grab_y) {
  window_ = gtk_window_new(GTK_WINDOW_POPUP);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, "Quillory tab");
  gtk_window_set_decorated(w, FALSE);
  gtk_window_set_resizable(w, FALSE);
  gtk_window_set_keep_above(w, TRUE);
  gtk_window_set_accept_focus(w, FALSE);
  gtk_window_set_focus_on_map(w, FALSE);
  gtk_window_set_skip_taskbar_hint(w, TRUE);
  gtk_window_set_skip_pager_hint(w, TRUE);
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DND);
  gtk_window_set_default_size(w, spec.width, spec.height);
  gtk_widget_set_size_request(window_, spec.width, spec.height);
  // The ghost page draws its own shadow inside a transparent margin.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
    gtk_widget_set_visual(window_, rgba);
  }
  gtk_widget_set_app_paintable(window_, TRUE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  g_object_set_data_full(G_OBJECT(view), "quillory-label", g_strdup("ghost"), g_free);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
  std::string page = "quillory://app/index.html?ghost=1&" + spec.query;
  webkit_web_view_load_uri(view, page.c_str());

  // Clicks go to the window below: an empty input shape, kept by GTK
  // across realisations, covers the view's own windows as well.
  cairo_region_t* nothing = cairo_region_create();
  gtk_widget_input_shape_combine_region(window_, nothing);
  cairo_region_destroy(nothing);

  // Placing the window before showing it makes the popup first appear under the pointer.
  follow();
  gtk_widget_show_all(window_);
  timer_ = g_timeout_add(kFollowIntervalMs, on_tick, this);
}

DragGhost::~DragGhost() {
  // timer_ is zero once on_tick has removed itself, so only a timer that is still live is removed
  // here.
  if (timer_ != 0) g_source_remove(timer_);
  gtk_widget_destroy(window_);
}

bool DragGhost::follow() {
  auto p = pointer_position();
  if (!p) return false;
  // The grab offset is in device pixels and the pointer position in logical ones, so the offset is
  // divided by the scale. For example, at scale 2 a grab at (80, 20) puts the ghost 40 and 10
  // logical pixels up and left of the pointer.
  double scale = gtk_widget_get_scale_factor(window_);
  int x = screen_coordinate(p->x - grab_x_ / scale);
  int y = screen_coordinate(p->y - grab_y_ / scale);
  // Skipping an unchanged position avoids a window move on every tick while the pointer rests.
  if (placed_ && x == x_ && y == y_) return true;
  x_ = x;
  y_ = y;
  placed_ = true;
  gtk_window_move(GTK_WINDOW(window_), x, y);
  return true;
}

gboolean DragGhost::on_tick(gpointer self) {
  auto* ghost = static_cast<DragGhost*>(self);
  // Zeroing timer_ before returning G_SOURCE_REMOVE keeps the destructor from removing a source
  // that GLib has already dropped.
  if (!ghost->running_->load()) {
    ghost->timer_ = 0;
    return G_SOURCE_REMOVE;
  }
  ghost->follow();  // a pointer that cannot be read skips this move
  return G_SOURCE_CONTINUE;
}

}  // namespace quillory
