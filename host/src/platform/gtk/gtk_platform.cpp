/*
 * Runs the document windows on GTK and WebKit. One web context, with its own data and cache
 * folders and the two app schemes, is shared by every window, and windows are kept by label in
 * windows_. Events reach a page through deliver, which runs a script in that window's view. Window
 * callbacks report back through the notifier methods, which forward to the event hub only once
 * attach has set it. Destroying the last window quits the GTK main loop.
 */
#include "platform/gtk/gtk_platform.h"

#include <gdk/gdkx.h>

#include "app/tab_transfer.h"
#include "platform/gtk/app_identity.h"
#include "platform/gtk/drag_ghost.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/host_window.h"
#include "platform/gtk/trace.h"

namespace quillory {

namespace {

// Where a window's tab strip ends below the top of its client area.
constexpr double kTabStripBand = 40;

// A window waits for its page before closing only when the page listens for this event.
constexpr const char* kCloseRequested = "quillory:close-requested";

// Scheme callbacks get the platform as user data with no destroy notify, so the platform must
// outlive the context; the destructor therefore unrefs the context last.
void on_app_scheme(WebKitURISchemeRequest* request, gpointer platform) {
  static_cast<GtkPlatform*>(platform)->handle_app_request(request);
}

void on_asset_scheme(WebKitURISchemeRequest* request, gpointer platform) {
  static_cast<GtkPlatform*>(platform)->handle_asset_request(request);
}

}  // namespace

GtkPlatform::GtkPlatform(const std::string& config_folder, const std::string& data_folder,
                         const std::string& cache_folder)
    : window_states_(config_folder + "/" + WindowStateStore::kFileName) {
  std::string web_data = data_folder + "/webview";
  std::string web_cache = cache_folder + "/webview";
  // GObjectPtr releases only this function's reference, after the context has been created with
  // the manager.
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr));
  context_ = webkit_web_context_new_with_website_data_manager(data.get());
  // Called once GTK runs and before any window exists, so every window gets the class and the
  // icon.
  set_window_identity();
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  for (const char* scheme : {"quillory", "quillory-asset"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    // Both schemes count as secure origins and can take cross-origin requests.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context_, "quillory", on_app_scheme, this, nullptr);
  webkit_web_context_register_uri_scheme(context_, "quillory-asset", on_asset_scheme, this,
                                         nullptr);

  // Either setting can flip the theme; theme_changed emits only when the light or dark result
  // actually changes.
  g_signal_connect_swapped(gtk_settings_get_default(), "notify::gtk-theme-name",
                           G_CALLBACK(+[](GtkPlatform* self) { self->theme_changed(); }), this);
  g_signal_connect_swapped(gtk_settings_get_default(),
                           "notify::gtk-application-prefer-dark-theme",
                           G_CALLBACK(+[](GtkPlatform* self) { self->theme_changed(); }), this);
}

GtkPlatform::~GtkPlatform() {
  // The global settings outlive the platform, so their handlers are disconnected first. The ghost
  // and the windows are released before the context they were built with.
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  ghost_.reset();
  windows_.clear();
  if (context_ != nullptr) g_object_unref(context_);
}

void GtkPlatform::attach(Dispatcher& dispatcher, EventHub& events) {
  dispatcher_ = &dispatcher;
  events_ = &events;
  // The starting theme is recorded so that theme_changed emits only on a real change from it.
  last_theme_ = theme("main");
}

void GtkPlatform::open_window(const std::string& label, std::optional<ScreenPoint> top_left) {
  // Labels are unique: a duplicate label throws instead of replacing the existing window.
  if (windows_.count(label) != 0) throw CommandError("a window labelled " + label + " already exists");
  auto w = std::make_unique<HostWindow>(*this, context_, label);
  // Still hidden: it shows where it was put once its page reports ready.
  if (top_left) {
    gtk_window_move(w->gtk_window(), screen_coordinate(top_left->x), screen_coordinate(top_left->y));
  }
  windows_[label] = std::move(w);
  // Windows opened before attach send no event.
  if (events_ != nullptr) events_->window_opened(label);
}

void GtkPlatform::open_document_window(const std::string& label,
                                       std::optional<ScreenPoint> top_left) {
  open_window(label, top_left);
  trace("window-opened " + label);
}

void GtkPlatform::present(const std::string& label) {
  HostWindow& w = window(label);
  gtk_window_deiconify(w.gtk_window());
  w.reveal();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  // On X11 the X server's current time is used as the event time, so the window manager takes the
  // raise as current. Other backends get GDK_CURRENT_TIME.
  guint32 time = gdk != nullptr && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk)
                                                          : GDK_CURRENT_TIME;
  gtk_window_present_with_time(w.gtk_window(), time);
}

std::optional<ScreenPoint> GtkPlatform::pointer() { return pointer_position(); }

std::vector<DropSite> GtkPlatform::drop_sites() {
  std::vector<DropSite> sites;
  for (const auto& [label, w] : windows_) {
    GtkWidget* widget = GTK_WIDGET(w->gtk_window());
    GdkWindow* gdk = gtk_widget_get_window(widget);
    // Only windows that are shown and mapped, and neither minimised nor withdrawn, can take a
    // dropped tab.
    if (gdk == nullptr || !gtk_widget_get_visible(widget) || !gdk_window_is_visible(gdk)) continue;
    if ((gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0)
      continue;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    int client_x = 0;
    int client_y = 0;
    gdk_window_get_origin(gdk, &client_x, &client_y);
    // A site takes the frame's top-left corner and right edge, the bottom of the tab strip at
    // kTabStripBand below the client area's top, and the client area's left edge. For example, a
    // client area at y = 100 gives a strip bottom of 140.
    sites.push_back({label, double(frame.x), double(frame.y), double(frame.x + frame.width),
                     client_y + kTabStripBand, double(client_x)});
  }
  return sites;
}

void GtkPlatform::show_ghost(const GhostSpec& spec, std::shared_ptr<std::atomic<bool>> running) {
  // The old ghost is destroyed before the new one is built, so at most one exists at a time.
  ghost_.reset();
  ghost_ = std::make_unique<DragGhost>(context_, spec, std::move(running));
  trace("ghost-shown");
}

void GtkPlatform::close_ghost() {
  if (!ghost_) return;
  ghost_.reset();
  trace("ghost-closed");
}

HostWindow& GtkPlatform::window(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) throw CommandError("window not found: " + label);
  return *it->second;
}

GtkWindow* GtkPlatform::parent_for(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->gtk_window();
}

void GtkPlatform::window_destroyed(const std::string& label) {
  // Pending parcels are dropped and listeners told before the entry is erased.
  parcels_.drop_window(label);
  if (events_ != nullptr) events_->window_closed(label);
  windows_.erase(label);
  // The process ends with its last window.
  if (windows_.empty()) gtk_main_quit();
}

void GtkPlatform::page_gone(const std::string& label) {
  parcels_.drop_window(label);
  if (events_ != nullptr) events_->page_changed(label);
}

bool GtkPlatform::close_requested(const std::string& label) {
  // False means nothing listens, and the caller then closes the window itself.
  if (events_ == nullptr || !events_->listens(label, kCloseRequested)) return false;
  events_->emit(kCloseRequested, nullptr, label);
  return true;
}

void GtkPlatform::window_resized(const std::string& label, int width, int height) {
  if (events_ != nullptr) {
    events_->emit("quillory:resized", Json{{"width", width}, {"height", height}}, label);
  }
}

void GtkPlatform::files_dropped(const std::string& label, const Json& paths, double x, double y) {
  if (events_ != nullptr) {
    events_->emit("quillory:drag-drop", Json{{"paths", paths}, {"x", x}, {"y", y}}, label);
  }
}

void GtkPlatform::deliver(const std::string& window, const std::string& event,
                          const Json& payload) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  // Events for windows that no longer exist are dropped silently.
  it->second->evaluate(event_script(window, event, payload, parcels_));
  // Not built unless asked for: a moved tab's payload is megabytes.
  if (tracing()) trace("event " + event + " -> " + window + " " + payload.dump(-1, ' ', true));
}

void GtkPlatform::window_ready(const std::string& label) {
  window(label).reveal();
  trace("window-ready " + label);
}

void GtkPlatform::minimize(const std::string& label) { gtk_window_iconify(window(label).gtk_window()); }

void GtkPlatform::toggle_maximize(const std::string& label) {
  HostWindow& w = window(label);
  // The window's own maximised state decides which way to toggle.
  if (w.maximized()) gtk_window_unmaximize(w.gtk_window());
  else gtk_window_maximize(w.gtk_window());
}

bool GtkPlatform::is_maximized(const std::string& label) { return window(label).maximized(); }

void GtkPlatform::request_close(const std::string& label) {
  HostWindow& w = window(label);
  // A listening page receives the close-requested event and decides for itself; otherwise the
  // window is destroyed at once.
  if (!close_requested(label)) gtk_widget_destroy(GTK_WIDGET(w.gtk_window()));
}

void GtkPlatform::destroy(const std::string& label) {
  HostWindow& w = window(label);
  // Unlike request_close, this calls remember_state and destroys the window without asking the
  // page.
  w.remember_state();
  gtk_widget_destroy(GTK_WIDGET(w.gtk_window()));
}

void GtkPlatform::start_drag(const std::string& label) { window(label).begin_move_drag(); }

Json GtkPlatform::inner_size(const std::string& label) {
  GtkWidget* view = GTK_WIDGET(window(label).view());
  // The size is the web view's allocation, not the window's outer size.
  return Json{{"width", gtk_widget_get_allocated_width(view)},
              {"height", gtk_widget_get_allocated_height(view)}};
}

std::string GtkPlatform::theme(const std::string&) {
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &name, nullptr);
  GCharPtr owned(name);
  // The theme is dark if the app prefers dark or the theme name ends in "-dark" or ":dark". For
  // example, "Adwaita-dark" and "Adwaita:dark" count as dark, while "Adwaita" is light. The window
  // argument is ignored because the settings are global.
  bool dark = prefer_dark || (name != nullptr && g_str_has_suffix(name, "-dark")) ||
              (name != nullptr && g_str_has_suffix(name, ":dark"));
  return dark ? "dark" : "light";
}

void GtkPlatform::theme_changed() {
  std::string now = theme("main");
  // Nothing is emitted while the theme is unchanged or before attach, and last_theme_ moves only
  // when an event goes out.
  if (now == last_theme_ || events_ == nullptr) return;
  last_theme_ = now;
  events_->emit("quillory:theme-changed", now);
}

void GtkPlatform::set_zoom(const std::string& label, double factor) {
  webkit_web_view_set_zoom_level(window(label).view(), factor);
}

void GtkPlatform::focus_main_window() {
  // Does nothing when there is no main window, where present would throw.
  if (windows_.count("main") != 0) present("main");
}

}  // namespace quillory
