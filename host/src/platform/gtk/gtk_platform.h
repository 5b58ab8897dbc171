#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "app/event_hub.h"
#include "app/event_parcels.h"
#include "app/platform.h"
#include "app/window_state_store.h"
#include "commands/dispatcher.h"

namespace quillory {

class DragGhost;
class HostWindow;

// The window system for the document UI: GTK windows holding WebKit views,
// the page and asset schemes, dialogs and the system's handlers.
class GtkPlatform final : public Platform, public EventSink {
 public:
  GtkPlatform(const std::string& config_folder, const std::string& data_folder,
              const std::string& cache_folder);
  ~GtkPlatform() override;

  // Commands arrive through the page scheme once this is set.
  void attach(Dispatcher& dispatcher, EventHub& events);

  // Opens a document window with the embedded UI; the window appears when
  // its page reports ready (or after a short grace period).
  void open_window(const std::string& label, std::optional<ScreenPoint> top_left = std::nullopt);

  // Lets a WebDriver session (WebKitWebDriver, which starts the program with
  // --automation) drive the main window's page. Off unless asked for: views
  // made from then on are marked as controlled by automation.
  void enable_automation();
  bool automation_enabled() const { return automation_; }

  // Platform
  void window_ready(const std::string& window) override;
  void minimize(const std::string& window) override;
  void toggle_maximize(const std::string& window) override;
  bool is_maximized(const std::string& window) override;
  void request_close(const std::string& window) override;
  void destroy(const std::string& window) override;
  void start_drag(const std::string& window) override;
  Json inner_size(const std::string& window) override;
  std::string theme(const std::string& window) override;
  void set_zoom(const std::string& window, double factor) override;
  void focus_main_window() override;
  void open_document_window(const std::string& label, std::optional<ScreenPoint> top_left) override;
  void present(const std::string& window) override;
  std::optional<ScreenPoint> pointer() override;
  std::vector<DropSite> drop_sites() override;
  void show_ghost(const GhostSpec& spec, std::shared_ptr<std::atomic<bool>> running) override;
  void close_ghost() override;
  void message(const std::string& window, const MessageRequest& r, Answer done) override;
  void confirm(const std::string& window, const ConfirmRequest& r, Answer done) override;
  void open_dialog(const std::string& window, const OpenRequest& r, Answer done) override;
  void save_dialog(const std::string& window, const SaveRequest& r, Answer done) override;
  void open_path(const std::string& path) override;
  void open_url(const std::string& url) override;
  void reveal_path(const std::string& path) override;
  void print_to_pdf(const std::string& window, const PdfPrint& print, Answer done) override;

  // EventSink
  void deliver(const std::string& window, const std::string& event, const Json& payload) override;

  // Used by the window and scheme callbacks.
  void window_destroyed(const std::string& label);
  // The window's page died with its web process; a new one is loading.
  void page_gone(const std::string& label);
  bool close_requested(const std::string& label);
  void window_resized(const std::string& label, int width, int height);
  void files_dropped(const std::string& label, const Json& paths, double x, double y);
  void handle_app_request(WebKitURISchemeRequest* request);
  void handle_asset_request(WebKitURISchemeRequest* request);
  WindowStateStore& window_states() { return window_states_; }
  // Event payloads too large for a script, waiting for their pages.
  EventParcels& event_parcels() { return parcels_; }

 private:
  HostWindow& window(const std::string& label);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
  static WebKitWebView* on_automation_view_requested(WebKitAutomationSession*, gpointer self);
  GtkWindow* parent_for(const std::string& label);
  void theme_changed();

  WebKitWebContext* context_ = nullptr;
  WindowStateStore window_states_;
  Dispatcher* dispatcher_ = nullptr;
  EventHub* events_ = nullptr;
  EventParcels parcels_;
  std::map<std::string, std::unique_ptr<HostWindow>> windows_;
  std::unique_ptr<DragGhost> ghost_;
  std::string last_theme_;
  bool automation_ = false;
};

}  // namespace quillory
