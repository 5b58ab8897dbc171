/*
 * Gives the program and its windows the application id as name, window class and default icon.
 */
#include "platform/gtk/app_identity.h"

#include <gtk/gtk.h>

#include "app/folders.h"

namespace quillory {

void set_application_identity() {
  g_set_prgname(kAppId);
  g_set_application_name(kProductName);
}

void set_window_identity() {
  gdk_set_program_class(kAppId);
  gtk_window_set_default_icon_name(kAppId);
}

}  // namespace quillory
