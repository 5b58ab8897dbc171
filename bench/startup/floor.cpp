// The floor of start-up on this platform: one GTK window whose WebKit view
// loads an empty page from a custom scheme. Prints "ready" once the page has
// loaded and its script ran, then quits.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=utf-8><title>floor</title></head>"
    "<body><script src=\"ready.js\"></script></body></html>";
static const char kScript[] = "document.title = 'ready';";

// Any path other than /ready.js gets the page. The arrays are static and outlive the stream, so no
// free function is passed.
static void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  bool script = path != nullptr && std::strcmp(path, "/ready.js") == 0;
  const char* body = script ? kScript : kPage;
  GInputStream* stream = g_memory_input_stream_new_from_data(body, std::strlen(body), nullptr);
  webkit_uri_scheme_request_finish(request, stream, std::strlen(body),
                                   script ? "text/javascript" : "text/html");
  g_object_unref(stream);
}

// notify::title fires on every title change, so the program quits only on the value the served
// script sets.
static void on_title(WebKitWebView* view, GParamSpec*, gpointer) {
  const char* title = webkit_web_view_get_title(view);
  if (title != nullptr && std::strcmp(title, "ready") == 0) {
    std::puts("ready");
    std::fflush(stdout);
    gtk_main_quit();
  }
}

int main(int argc, char** argv) {
  // Set before gtk_init, which is when GDK chooses its backend.
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
  // Built on the custom context, or the "floor" scheme would be unknown to this view.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://app/index.html");
  gtk_main();
  return 0;
}
