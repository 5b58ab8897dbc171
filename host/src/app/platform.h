#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/reply.h"

namespace quillory {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots; "*" for all files
};

struct MessageRequest {
  std::string title;
  std::string message;
  std::string kind;                  // "info", "warning" or "error"
  std::vector<std::string> buttons;  // empty: a single OK button
};

struct ConfirmRequest {
  std::string title;
  std::string message;
  std::string kind;
  std::string ok_label;
  std::string cancel_label;
};

struct OpenRequest {
  std::optional<std::string> title;
  bool multiple = false;
  bool directory = false;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
};

struct SaveRequest {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

// A page printed straight to a PDF file, without a dialog.
struct PdfPrint {
  std::string file;  // where the engine writes
  double width_in = 0;
  double height_in = 0;
};

// A point of the screen in the window system's logical pixels.
struct ScreenPoint {
  double x = 0;
  double y = 0;
};

// A visible, not minimised document window as a drop target: its outer
// left, top and right edges and the bottom of its tab-strip band (the top
// of its client area plus the strip's height), in logical screen pixels.
struct DropSite {
  std::string window;
  double left = 0;
  double top = 0;
  double right = 0;
  double band_bottom = 0;
  double client_left = 0;

  bool band_contains(ScreenPoint p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < band_bottom;
  }
};

// The drag ghost: its page query, its size in logical pixels and the
// pointer's offset inside it in device pixels.
struct GhostSpec {
  std::string query;
  int width = 1;
  int height = 1;
  double grab_x = 0;
  double grab_y = 0;
};

using Answer = std::function<void(Reply)>;

// What the window system provides to the document UI. Every method runs on
// the main thread and names the calling window by its label; failures throw
// CommandError with the window system's text.
class Platform {
 public:
  virtual ~Platform() = default;

  // The page has booted: show the window if it still waits for that.
  virtual void window_ready(const std::string& window) = 0;
  virtual void minimize(const std::string& window) = 0;
  virtual void toggle_maximize(const std::string& window) = 0;
  virtual bool is_maximized(const std::string& window) = 0;
  // Asks to close: the page's close handler decides, as for the close button.
  virtual void request_close(const std::string& window) = 0;
  virtual void destroy(const std::string& window) = 0;
  virtual void start_drag(const std::string& window) = 0;
  virtual Json inner_size(const std::string& window) = 0;
  virtual std::string theme(const std::string& window) = 0;
  virtual void set_zoom(const std::string& window, double factor) = 0;
  // A later launch: un-minimise and focus "main" if it exists.
  virtual void focus_main_window() = 0;

  // Windows after start-up and the tab-drag ghost.
  // Opens a document window with the embedded UI, its top-left corner at
  // `top_left` when given; throws with the window system's text.
  virtual void open_document_window(const std::string& label,
                                    std::optional<ScreenPoint> top_left) = 0;
  // Un-minimises the window and gives it the focus.
  virtual void present(const std::string& window) = 0;
  virtual std::optional<ScreenPoint> pointer() = 0;
  virtual std::vector<DropSite> drop_sites() = 0;
  // Shows the ghost, which follows the pointer while `running` holds;
  // throws with the window system's text when it cannot be made.
  virtual void show_ghost(const GhostSpec& spec, std::shared_ptr<std::atomic<bool>> running) = 0;
  // Destroys the ghost window if there is one.
  virtual void close_ghost() = 0;

  virtual void message(const std::string& window, const MessageRequest& r, Answer done) = 0;
  virtual void confirm(const std::string& window, const ConfirmRequest& r, Answer done) = 0;
  virtual void open_dialog(const std::string& window, const OpenRequest& r, Answer done) = 0;
  virtual void save_dialog(const std::string& window, const SaveRequest& r, Answer done) = 0;

  virtual void open_path(const std::string& path) = 0;
  virtual void open_url(const std::string& url) = 0;
  virtual void reveal_path(const std::string& path) = 0;

  // Prints the window's page into print.file with zero margins, scale 1 and
  // backgrounds, and answers null once the engine has finished, or an error
  // with the engine's reason. A window that cannot be reached throws.
  virtual void print_to_pdf(const std::string& window, const PdfPrint& print, Answer done) = 0;
};

}  // namespace quillory
