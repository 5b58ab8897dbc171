#pragma once

#include <functional>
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
