// Handing files and links to the system's programs.

#include <gio/gio.h>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_platform.h"

namespace quillory {

namespace {

// Uses the desktop's default handler; failure becomes a CommandError carrying GLib's message, or a
// generic text when no error was set.
void launch_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string text = error != nullptr ? error->message : "no program to open " + uri;
    g_clear_error(&error);
    throw CommandError(text);
  }
}

std::string file_uri(const std::string& path) {
  if (!g_path_is_absolute(path.c_str())) throw CommandError("Refusing unsafe path: " + path);
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GCharPtr uri(g_file_get_uri(file.get()));
  return uri.get();
}

}  // namespace

void GtkPlatform::open_path(const std::string& path) { launch_uri(file_uri(path)); }

void GtkPlatform::open_url(const std::string& url) {
  // Only web and mail links: a page must not make the system run programs.
  GCharPtr scheme(g_uri_parse_scheme(url.c_str()));
  // Text with no scheme, such as "example.com", gives an empty scheme and is refused.
  std::string s = scheme ? scheme.get() : "";
  if (s != "http" && s != "https" && s != "mailto") {
    throw CommandError("Refusing to open " + url);
  }
  launch_uri(url);
}

void GtkPlatform::reveal_path(const std::string& path) {
  // Both URIs are built first, so a relative path throws before any D-Bus call is made.
  std::string uri = file_uri(path);
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  std::string folder_uri = file_uri(folder.get());
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a session bus the folder is opened directly.
  if (bus == nullptr) return launch_uri(folder_uri);
  const char* items[] = {uri.c_str(), nullptr};
  // The fallback string must outlive this call; the reply callback takes ownership and frees it on
  // every path.
  auto* fallback = new std::string(folder_uri);
  // The file manager selects the file; without one, open its folder.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> folder(static_cast<std::string*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) {
          g_variant_unref(reply);
          return;
        }
        g_clear_error(&error);
        // Errors from the fallback launch are ignored: the call has already returned to its
        // caller.
        g_app_info_launch_default_for_uri(folder->c_str(), nullptr, nullptr);
      },
      fallback);
  g_object_unref(bus);
}

}  // namespace quillory
