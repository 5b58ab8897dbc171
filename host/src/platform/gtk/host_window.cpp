#include "platform/gtk/host_window.h"

#include <cstdlib>
#include <vector>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/trace.h"

namespace quillory {

namespace {

// Default size, used when the store holds nothing for this label.
constexpr int kDefaultWidth = 1100;
constexpr int kDefaultHeight = 760;
// Minimum size, applied both as a geometry hint and as a floor on restored sizes in restore_state.
constexpr int kMinWidth = 640;
constexpr int kMinHeight = 420;
// A page that never reports ready still gets its window shown.
constexpr guint kRevealGraceMs = 3000;
// Each configure or state event restarts this delay, so a drag made of many events is saved once,
// 400 ms after the last one.
constexpr guint kStateSaveDelayMs = 400;

constexpr const char* kPageOrigin = "quillory://app/";

// A null URI counts as foreign, so on_decide_policy falls through to refusing it.
bool is_own_page(const char* uri) {
  return uri != nullptr && g_str_has_prefix(uri, kPageOrigin);
}

// The work areas of the monitors connected now.
std::vector<ScreenArea> work_areas(GtkWidget* window) {
  // One area per monitor in GDK index order; with no monitors the list is empty and is passed on
  // as it is.
  std::vector<ScreenArea> areas;
  GdkDisplay* display = gtk_widget_get_display(window);
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle r{};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
    areas.push_back({r.x, r.y, r.width, r.height});
  }
  return areas;
}

}  // namespace

HostWindow::HostWindow(GtkPlatform& platform, WebKitWebContext* context, std::string label)
    : platform_(platform), label_(std::move(label)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), "Quillory");
  // Undecorated by default: the page draws its own frame and starts drags through begin_move_drag,
  // though restore_state may turn decorations back on from saved state.
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window_), kDefaultWidth, kDefaultHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  // No geometry widget is given, so the hint applies to the whole window.
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);

  // Developer tools follow whether QUILLORY_DEVTOOLS is set at all, whatever its value; console
  // output to stdout follows tracing().
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", std::getenv("QUILLORY_DEVTOOLS") != nullptr,
      "enable-write-console-messages-to-stdout", tracing(),
      "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, nullptr);
  // The web context and automation flag are given as properties at construction rather than set
  // afterwards.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                       settings, "is-controlled-by-automation",
                                       platform_.automation_enabled(), nullptr));
  // The view was handed the settings as a property, so the local reference is dropped here.
  g_object_unref(settings);
  // The label rides on the view so that handle_app_request can tell which window sent a command;
  // the copy is freed with the view.
  g_object_set_data_full(G_OBJECT(view_), "quillory-label", g_strdup(label_.c_str()), g_free);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // Every handler receives this object as user data, so it must stay alive as long as these
  // widgets can emit.
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // A WebDriver session ends by closing its browsing context.
  if (platform_.automation_enabled()) {
    // Swapped, so gtk_widget_destroy receives the window rather than the view: closing the session
    // destroys the whole window and so reaches on_destroy.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
  }

  // Placement is restored before anything is shown, so the window first appears where it was
  // saved.
  restore_state();
  // Only the view is shown here; the window itself stays hidden until reveal presents it.
  gtk_widget_show(GTK_WIDGET(view_));

  std::string page = std::string(kPageOrigin) + "index.html";
  if (label_ != "main") page += "?window=" + label_;
  webkit_web_view_load_uri(view_, page.c_str());

  // The callback clears reveal_timer_ before calling reveal, so reveal does not try to remove the
  // source that is firing.
  reveal_timer_ = g_timeout_add(
      kRevealGraceMs,
      [](gpointer self) -> gboolean {
        auto* w = static_cast<HostWindow*>(self);
        w->reveal_timer_ = 0;
        w->reveal();
        return G_SOURCE_REMOVE;
      },
      this);
}

HostWindow::~HostWindow() {
  // Both timers carry this pointer, so pending ones are removed before the object goes.
  if (reveal_timer_ != 0) g_source_remove(reveal_timer_);
  if (save_timer_ != 0) g_source_remove(save_timer_);
}

void HostWindow::restore_state() {
  // With nothing stored, the constructor's default size and the window manager's placement stay.
  auto stored = platform_.window_states().get(label_);
  if (!stored) return;
  // A monitor may have gone since: the window must not open out of reach.
  const WindowState saved = fit_to_work_areas(*stored, work_areas(window_));
  // Saved sizes below the minimum are raised: 500x300 becomes 640x420.
  gtk_window_resize(GTK_WINDOW(window_), std::max(saved.width, kMinWidth),
                    std::max(saved.height, kMinHeight));
  gtk_window_move(GTK_WINDOW(window_), saved.x, saved.y);
  gtk_window_set_decorated(GTK_WINDOW(window_), saved.decorated);
  // normal_ takes the saved geometry so a window that opens maximised still has its unmaximised
  // placement to write back.
  normal_ = saved;
  // Maximise and fullscreen come after the move and resize, so leaving them returns to the saved
  // geometry.
  if (saved.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  if (saved.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
}

void HostWindow::reveal() {
  // Both the grace timer and the page may call this; only the first call presents the window.
  if (revealed_) return;
  revealed_ = true;
  if (reveal_timer_ != 0) {
    g_source_remove(reveal_timer_);
    reveal_timer_ = 0;
  }
  gtk_window_present(GTK_WINDOW(window_));
}

void HostWindow::remember_state() {
  // Untracked labels are never stored; before realisation the position and size cannot be read
  // meaningfully.
  if (!WindowStateStore::is_tracked(label_) || !gtk_widget_get_realized(window_)) return;
  WindowState s = normal_;
  // While maximised or fullscreen the current geometry is the monitor's, so the last normal
  // geometry is written instead.
  if (!maximized_ && !fullscreen_) {
    gtk_window_get_position(GTK_WINDOW(window_), &s.x, &s.y);
    gtk_window_get_size(GTK_WINDOW(window_), &s.width, &s.height);
    normal_ = s;
  }
  // A window maximised from the start with no stored state has a zero-sized normal_, and nothing
  // is written.
  if (s.width <= 0 || s.height <= 0) return;
  s.maximized = maximized_;
  s.fullscreen = fullscreen_;
  s.visible = gtk_widget_get_visible(window_);
  s.decorated = gtk_window_get_decorated(GTK_WINDOW(window_));
  platform_.window_states().put(label_, s);
}

void HostWindow::schedule_state_save() {
  // Restarts the delay: only the last event in a burst leads to a save.
  if (save_timer_ != 0) g_source_remove(save_timer_);
  save_timer_ = g_timeout_add(
      kStateSaveDelayMs,
      [](gpointer self) -> gboolean {
        auto* w = static_cast<HostWindow*>(self);
        w->save_timer_ = 0;
        w->remember_state();
        return G_SOURCE_REMOVE;
      },
      this);
}

void HostWindow::begin_move_drag() {
  // Nothing happens until a press has been seen; otherwise the most recent recorded press starts
  // the drag.
  if (press_button_ == 0) return;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(press_button_),
                             static_cast<gint>(press_root_x_), static_cast<gint>(press_root_y_),
                             press_time_);
}

void HostWindow::evaluate(const std::string& script) {
  // No callback is given, so the script's result and any error are discarded.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean HostWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  // Placement is saved first, because the window may be destroyed right after this returns.
  w->remember_state();
  // The page takes over when it listens: it may keep the window open.
  return w->platform_.close_requested(w->label_) ? TRUE : FALSE;
}

void HostWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  w->platform_.window_destroyed(w->label_);  // deletes w
}

gboolean HostWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  // Every configure event, a mere move included, reschedules the save.
  w->schedule_state_save();
  // The view's allocation is preferred; before layout it can be 1 or less, and then the event's
  // window size is sent instead.
  int width = gtk_widget_get_allocated_width(GTK_WIDGET(w->view_));
  int height = gtk_widget_get_allocated_height(GTK_WIDGET(w->view_));
  // Only size changes reach the page: a move with an unchanged 1100x760 sends no notification.
  if (event->width != w->last_width_ || event->height != w->last_height_) {
    w->last_width_ = event->width;
    w->last_height_ = event->height;
    w->platform_.window_resized(w->label_, width > 1 ? width : event->width,
                                height > 1 ? height : event->height);
  }
  return FALSE;
}

gboolean HostWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  bool was_maximized = w->maximized_;
  // Both flags are read from the new state on every event, not just the bits that changed.
  w->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  w->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  w->schedule_state_save();
  // The window manager may resize before it reports the new state: the page
  // reads the state on a resize notification, so it gets one now as well.
  if (w->maximized_ != was_maximized) {
    w->platform_.window_resized(w->label_, gtk_widget_get_allocated_width(GTK_WIDGET(w->view_)),
                                gtk_widget_get_allocated_height(GTK_WIDGET(w->view_)));
  }
  return FALSE;
}

gboolean HostWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  // Only single presses are recorded; double- and triple-click events do not overwrite the press a
  // drag starts from.
  if (event->type == GDK_BUTTON_PRESS) {
    w->press_button_ = event->button;
    w->press_time_ = event->time;
    w->press_root_x_ = event->x_root;
    w->press_root_y_ = event->y_root;
  }
  return FALSE;  // the page still gets the press
}

void HostWindow::on_drag_data(GtkWidget* widget, GdkDragContext*, gint x, gint y,
                              GtkSelectionData* data, guint, guint, gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  // Only URI-list data yields URIs; any other drag type gives null and is ignored.
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return;
  Json paths = Json::array();
  for (gchar** u = uris; *u != nullptr; ++u) {
    // Non-file URIs give no filename and are skipped, as are paths that are not valid UTF-8, since
    // the paths travel as JSON.
    GCharPtr path(g_filename_from_uri(*u, nullptr, nullptr));
    if (path && g_utf8_validate(path.get(), -1, nullptr)) paths.push_back(path.get());
  }
  g_strfreev(uris);
  if (paths.empty()) return;
  // Drop coordinates are in logical pixels and are scaled to device pixels: (100, 50) at scale 2
  // becomes (200, 200/2 = 100).
  int scale = gtk_widget_get_scale_factor(widget);
  w->platform_.files_dropped(w->label_, paths, double(x) * scale, double(y) * scale);
}

gboolean HostWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  // Responses are left to the engine's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // The remaining types are navigation and new-window actions, and both carry a navigation action.
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Only plain navigations may stay on the app's own origin; a new-window request for its own page
  // is still refused.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The document UI is never unloaded: links go to the system's handler,
  // new windows and everything else (dropped files among them) are refused.
  if (uri != nullptr && webkit_navigation_action_is_user_gesture(action)) {
    try {
      // open_url throws CommandError for any scheme other than http, https and mailto.
      static_cast<HostWindow*>(self)->platform_.open_url(uri);
    } catch (const CommandError&) {
      // Not a web or mail link, or no program for it: the page simply stays.
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean HostWindow::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                     WebKitHitTestResult*, gpointer) {
  // The document UI draws its own menus; the engine's (Reload, Back) must not show.
  return std::getenv("QUILLORY_DEVTOOLS") == nullptr ? TRUE : FALSE;
}

void HostWindow::on_web_process_terminated(WebKitWebView* view,
                                           WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  // The termination reason is logged as its numeric value.
  trace("web process of " + w->label_ + " ended (" + std::to_string(int(reason)) + "), reloading");
  // Events sent before the new page registers must wait for it, not go to the dead one.
  w->platform_.page_gone(w->label_);
  // Reloads the URI the view last showed, so the page boots again in the same window.
  webkit_web_view_reload(view);
}

}  // namespace quillory
