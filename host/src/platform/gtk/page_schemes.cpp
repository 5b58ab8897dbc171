// The two schemes of the document UI: "quillory://app/" serves the embedded
// pages and carries host commands under /__ipc/; "quillory-asset://" serves
// local images to those pages.

#include <libsoup/soup.h>

#include <memory>

#include "assets/asset_table.h"
#include "assets/page_server.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/trace.h"

namespace quillory {

namespace {

// Paths under the app scheme that start with this prefix are host commands rather than pages.
constexpr const char* kIpcPrefix = "/__ipc/";

void finish(WebKitURISchemeRequest* request, WebResponse response) {
  // The body moves to the heap so the GBytes can point at its data without a copy; the free
  // function deletes the vector when the last reference goes.
  auto* body = new std::vector<std::uint8_t>(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  gint64 length = static_cast<gint64>(g_bytes_get_size(bytes));
  // The memory stream holds its own reference to the bytes.
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
  // The engine takes the bare media type here; the charset travels in the header.
  std::string media_type = response.content_type.substr(0, response.content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(reply.get(), media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// Reads the request body up to the host's cap; nothing when it is larger.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  // A request with no body stream gives an empty body, not nullopt.
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  std::string body;
  if (!stream) return body;
  goffset announced = soup_message_headers_get_content_length(
      webkit_uri_scheme_request_get_http_headers(request));
  // Large pieces: a document of many megabytes arrives in few reads, and in
  // one when its length was announced (one byte more shows the end).
  std::size_t piece = std::size_t{4} << 20;
  // With an announced length within the cap, one piece holds it all: 1000 bytes reads 1001, gets
  // 1000, and the short read ends the loop at once.
  if (announced > 0 && static_cast<std::size_t>(announced) <= kMaxRequestBytes) {
    piece = static_cast<std::size_t>(announced) + 1;
  }
  for (;;) {
    std::size_t used = body.size();
    body.resize(used + piece);
    gsize n = 0;
    // A read error also yields nullopt, which the caller answers as 413.
    if (!g_input_stream_read_all(stream.get(), body.data() + used, piece, &n, nullptr, nullptr)) {
      return std::nullopt;
    }
    body.resize(used + n);
    // The size is checked after each piece, so at most the cap plus one piece is held.
    if (body.size() > kMaxRequestBytes) return std::nullopt;
    if (n < piece) return body;
  }
}

}  // namespace

void GtkPlatform::handle_app_request(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A URI outside the app origin, or one without a path, is answered 404.
  if (!g_str_has_prefix(uri, "quillory://app/") || path == nullptr) {
    finish(request, WebResponse::text(404, "Not found"));
    return;
  }
  if (!g_str_has_prefix(path, kIpcPrefix)) {
    WebResponse page = serve_page(AssetTable::embedded(), path);
    if (tracing() && page.status == 200 && g_str_has_suffix(page.content_type.c_str(), "utf-8") &&
        g_str_has_prefix(page.content_type.c_str(), "text/html")) {
      trace(std::string("page ") + path + " " + std::to_string(page.status) +
            " csp=" + kContentSecurityPolicy);
    }
    finish(request, std::move(page));
    return;
  }

  // The command name is the rest of the path: "/__ipc/open_file" gives "open_file".
  std::string name = path + std::strlen(kIpcPrefix);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // Until a dispatcher is attached, every command is refused with 405.
  if (method == nullptr || std::strcmp(method, "POST") != 0 || dispatcher_ == nullptr) {
    finish(request, WebResponse::text(405, "Host commands are sent with POST."));
    return;
  }
  // The label set on the view by HostWindow; a view without one dispatches with an empty window
  // name.
  auto* label = static_cast<const char*>(
      g_object_get_data(G_OBJECT(webkit_uri_scheme_request_get_web_view(request)), "quillory-label"));
  auto body = read_body(request);
  const char* type = soup_message_headers_get_content_type(
      webkit_uri_scheme_request_get_http_headers(request), nullptr);
  bool framed = type != nullptr && std::strcmp(type, kFrameContentType) == 0;
  // An oversized or unreadable body is answered 413 before anything is dispatched.
  if (!body) {
    finish(request, WebResponse::text(413, "The request to " + name + " is too large."));
    return;
  }
  trace("command " + name + " " + (label != nullptr ? label : ""));
  // The request stays alive until the command answers on the main loop.
  GObjectPtr<WebKitURISchemeRequest> held = retain(request);
  // The reply callback captures a shared pointer, so the held request lives as long as any copy of
  // that callback.
  auto shared = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(std::move(held));
  dispatcher_->dispatch(name, Request{std::move(*body), framed, std::nullopt}, Call{label != nullptr ? label : ""},
                        [shared](Reply reply) {
                          finish(shared->get(), reply_response(std::move(reply)));
                        });
}

void GtkPlatform::handle_asset_request(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // The leading slash is dropped; a path not starting with '/' becomes empty.
  std::string encoded = path != nullptr && *path == '/' ? path + 1 : "";
  // Invalid percent-encoding gives nothing and is refused with 403.
  auto decoded = percent_decode(encoded);
  WebResponse response = decoded ? serve_local_asset(*decoded)
                                 : WebResponse::text(403, "Asset access is not allowed for this path.");
  // Added to every answer, refusals included, so the page can read the status.
  response.headers.emplace_back("Access-Control-Allow-Origin", "quillory://app");
  if (response.status != 200) trace("asset refused " + encoded);
  finish(request, std::move(response));
}

}  // namespace quillory
