// WebDriver automation of the document windows, for the desktop tests:
// WebKitWebDriver starts the program with --automation and drives the main
// window's page through WebKit's automation session.

#include <cstdio>

#include "app/folders.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/host_window.h"

namespace quillory {

void GtkPlatform::enable_automation() {
  automation_ = true;
  webkit_web_context_set_automation_allowed(context_, TRUE);
  g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
}

void GtkPlatform::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer self) {
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(kVersion, "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProductName);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view_requested), self);
}

// The session's browsing context is the main window: the driver gets its
// view rather than a new one.
WebKitWebView* GtkPlatform::on_automation_view_requested(WebKitAutomationSession*, gpointer self) {
  auto& platform = *static_cast<GtkPlatform*>(self);
  auto it = platform.windows_.find("main");
  return it == platform.windows_.end() ? nullptr : it->second->view();
}

}  // namespace quillory
