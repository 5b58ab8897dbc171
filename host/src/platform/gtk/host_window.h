#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/window_state_store.h"

namespace quillory {

class GtkPlatform;

// One frameless document window with its webview. The GTK widgets own
// themselves; this object lives until the window is destroyed.
class HostWindow {
 public:
  HostWindow(GtkPlatform& platform, WebKitWebContext* context, std::string label);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  const std::string& label() const { return label_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }

  // Shows the window (once) when its page has booted.
  void reveal();
  void begin_move_drag();
  void evaluate(const std::string& script);
  // Records placement in the window-state store.
  void remember_state();
  bool maximized() const { return maximized_; }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint,
                           guint, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);
  void restore_state();
  void schedule_state_save();

  GtkPlatform& platform_;
  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool revealed_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  guint reveal_timer_ = 0;
  guint save_timer_ = 0;
  int last_width_ = 0;
  int last_height_ = 0;
  // Placement before maximising, kept so a maximised window restores well.
  WindowState normal_{};
  // The press that may start a window drag.
  guint press_button_ = 0;
  guint32 press_time_ = 0;
  double press_root_x_ = 0;
  double press_root_y_ = 0;
};

}  // namespace quillory
