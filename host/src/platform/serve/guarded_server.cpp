/*
 * Runs a libsoup server on IPv4 loopback that judges each request by origin, token and announced
 * size from its headers before any body is read, refusing early with a raw HTTP answer written to
 * the taken-over connection. An accepted request gets a Body attached in early, and on_chunk
 * gathers incoming chunks into it up to max_body. request then answers CORS preflights itself or
 * passes the gathered bytes to the handler, so early must run first; a message without a Body is
 * answered 500. respond and request_token are helpers for handlers that write answers and read the
 * token from a header or the query.
 */
#include "platform/serve/guarded_server.h"

#include <cstring>
#include <utility>

namespace quillory {

namespace {

// The body of a request, gathered here as it arrives rather than by the
// server, so that no more than the cap is ever held.
struct Body {
  std::string bytes;
  // Once set it stays set: the bytes are released and every later chunk is dropped.
  bool too_large = false;
};

// Key under which the Body rides on the message, freed together with it.
constexpr const char* kBodyKey = "quillory-body";

Body* body_of(SoupServerMessage* msg) {
  return static_cast<Body*>(g_object_get_data(G_OBJECT(msg), kBodyKey));
}

// Carries the cap to on_chunk; it is deleted when its signal connection goes.
struct ChunkSink {
  std::size_t max_body;
};

void on_chunk(SoupServerMessage* msg, GBytes* chunk, gpointer data) {
  std::size_t max_body = static_cast<ChunkSink*>(data)->max_body;
  Body* body = body_of(msg);
  // A message that early never accepted has no Body, and its chunks are dropped.
  if (body == nullptr || body->too_large) return;
  gsize size = 0;
  const char* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  // With a cap of 10, 8 bytes held and a 4-byte chunk, 12 exceeds 10, so the body is marked too
  // large.
  if (body->bytes.size() + size > max_body) {
    body->too_large = true;
    // Swapping with an empty string frees the capacity, which clear() would keep.
    std::string().swap(body->bytes);
    return;
  }
  body->bytes.append(bytes, size);
}

// After an early refusal: what the client still sends is read and dropped
// for a short while, so that closing does not reset the connection before
// the client has read the answer.
struct Drain {
  // Draining stops after 1 MiB or 2 seconds, whichever comes first.
  static constexpr std::size_t kMaxBytes = 1 << 20;
  static constexpr guint kMaxMs = 2000;

  GIOStream* stream;
  GCancellable* cancel = g_cancellable_new();
  std::size_t left = kMaxBytes;
  char buffer[16384];

  explicit Drain(GIOStream* s) : stream(s) {
    // On the loop that serves the connection, which need not be the default one.
    GSource* timeout = g_timeout_source_new(kMaxMs);
    g_source_set_callback(
        timeout,
        [](gpointer c) {
          g_cancellable_cancel(static_cast<GCancellable*>(c));
          return gboolean(G_SOURCE_REMOVE);
        },
        g_object_ref(cancel), g_object_unref);
    // Attached to the thread-default context, the one serving this connection.
    g_source_attach(timeout, g_main_context_get_thread_default());
    g_source_unref(timeout);
    // The first read starts here; from then on the Drain deletes itself when reading ends.
    next();
  }
  ~Drain() {
    g_cancellable_cancel(cancel);
    g_io_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
    g_object_unref(cancel);
  }
  void next() {
    g_input_stream_read_async(g_io_stream_get_input_stream(stream), buffer, sizeof buffer,
                              G_PRIORITY_DEFAULT, cancel, on_read, this);
  }
  static void on_read(GObject* in, GAsyncResult* result, gpointer data) {
    auto* d = static_cast<Drain*>(data);
    gssize n = g_input_stream_read_finish(G_INPUT_STREAM(in), result, nullptr);
    // It ends on end of stream (0), on an error or cancellation (negative), or once a read would
    // use up the remaining budget.
    if (n > 0 && static_cast<std::size_t>(n) < d->left) {
      d->left -= static_cast<std::size_t>(n);
      return d->next();
    }
    delete d;
  }
};

// Answers before the body is read: the server itself would read a whole
// body, however long, before sending any answer. The connection is taken
// over, answered and closed.
void refuse_early(SoupServerMessage* msg, guint status, const std::string& text) {
  // The answer is built by hand because the message cannot be answered once its connection is
  // taken: 403 gives "HTTP/1.1 403 Forbidden".
  std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) +
                      "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                      std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
  GIOStream* stream = soup_server_message_steal_connection(msg);  // msg is gone now
  if (stream == nullptr) return;
  // A blocking write whose errors are ignored; the connection is closed either way.
  g_output_stream_write_all(g_io_stream_get_output_stream(stream), reply.data(), reply.size(),
                            nullptr, nullptr, nullptr);
  // Only the sending side is shut, so the client sees the answer end while its remaining bytes are
  // still read.
  if (G_IS_SOCKET_CONNECTION(stream)) {
    g_socket_shutdown(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream)), FALSE, TRUE,
                      nullptr);
  }
  // The Drain owns the stream from here and deletes itself.
  new Drain(stream);
}

}  // namespace

bool same_secret(const std::string& secret, const char* given) {
  // An empty secret never matches, and neither does a given token of another length.
  if (given == nullptr || secret.empty() || std::strlen(given) != secret.size()) return false;
  unsigned char diff = 0;
  // Every byte is combined whatever the first difference, so the time taken depends only on the
  // length.
  for (std::size_t i = 0; i < secret.size(); ++i) {
    diff |= static_cast<unsigned char>(secret[i] ^ given[i]);
  }
  return diff == 0;
}

void respond(SoupServerMessage* msg, WebResponse r) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  // Headers replace existing ones rather than adding duplicates; the content type set next
  // overrides any Content-Type among them.
  for (const auto& [name, value] : r.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  soup_message_headers_set_content_type(headers, r.content_type.c_str(), nullptr);
  soup_server_message_set_status(msg, static_cast<guint>(r.status), nullptr);
  // The same heap-vector pattern as in the page schemes: the GBytes frees the vector when it is
  // released.
  auto* body = new std::vector<std::uint8_t>(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  soup_message_body_append_bytes(soup_server_message_get_response_body(msg), bytes);
  g_bytes_unref(bytes);
}

std::optional<std::string> request_token(SoupServerMessage* msg) {
  const char* token = soup_message_headers_get_one(soup_server_message_get_request_headers(msg),
                                                   "X-Quillory-Token");
  // The header wins; the query's "token" field is tried only when the header is absent.
  if (token != nullptr) return token;
  GUri* uri = soup_server_message_get_uri(msg);
  const char* query = uri != nullptr ? g_uri_get_query(uri) : nullptr;
  if (query == nullptr) return std::nullopt;
  // soup_form_decode undoes the query's percent-encoding before the lookup.
  GHashTable* form = soup_form_decode(query);
  const char* value = static_cast<const char*>(g_hash_table_lookup(form, "token"));
  std::optional<std::string> found =
      value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  g_hash_table_unref(form);
  return found;
}

GuardedServer::GuardedServer(Options options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {
  server_ = soup_server_new("server-header", "quillory", nullptr);
  // Both handlers are registered for every path (null path).
  soup_server_add_early_handler(server_, nullptr, on_early, this, nullptr);
  soup_server_add_handler(server_, nullptr, on_request, this, nullptr);
}

GuardedServer::~GuardedServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

std::string GuardedServer::listen(guint port) {
  GError* error = nullptr;
  // Only IPv4 loopback is served; the address read back gives the port actually bound.
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, port);
  g_object_unref(loopback);
  bool listening =
      soup_server_listen(server_, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  if (!listening) {
    std::string text = error->message;
    g_clear_error(&error);
    throw std::runtime_error(text);
  }
  GSList* uris = soup_server_get_uris(server_);
  // After a single listen there is one URI, and the first is used.
  char* uri = g_uri_to_string(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  std::string base = uri;
  g_free(uri);
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

void GuardedServer::on_early(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                             gpointer self) {
  static_cast<GuardedServer*>(self)->early(msg, path);
}

void GuardedServer::on_request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                               gpointer self) {
  static_cast<GuardedServer*>(self)->request(msg, path);
}

// Runs once the headers are in, before any of the body is read: the origin,
// the token and an announced size decide whether the body is read at all.
void GuardedServer::early(SoupServerMessage* msg, const char* path) {
  SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
  const char* origin = soup_message_headers_get_one(in, "Origin");
  // A missing origin is refused only when one is required; a present one must match exactly.
  if ((origin == nullptr && options_.origin_required) ||
      (origin != nullptr && options_.origin != origin)) {
    return refuse_early(msg, 403, "Requests from other origins are refused.");
  }
  // A CORS preflight carries no custom headers and so cannot present a token; it passes without
  // one.
  bool preflight = options_.cross_origin &&
                   std::strcmp(soup_server_message_get_method(msg), "OPTIONS") == 0;
  // open_path lets the owner exempt paths from the token check.
  bool open = preflight || (options_.open_path && options_.open_path(path));
  if (!open) {
    auto token = request_token(msg);
    if (!same_secret(options_.token, token ? token->c_str() : nullptr)) {
      return refuse_early(msg, 403, "Missing or wrong token.");
    }
  }
  // Only an announced length is checked here; a body without one passes and is capped by on_chunk.
  if (soup_message_headers_get_content_length(in) > static_cast<goffset>(options_.max_body)) {
    return refuse_early(msg, 413, "The request is too large.");
  }
  // The server stops keeping its own copy of the body; chunks reach only on_chunk.
  soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
  auto* body = new Body;
  // One buffer of the announced size: a large body is never moved while it grows.
  if (goffset announced = soup_message_headers_get_content_length(in); announced > 0) {
    // For example, 30 MB announced reserves 30 MB once instead of growing by repeated copies.
    body->bytes.reserve(static_cast<std::size_t>(announced));
  }
  g_object_set_data_full(G_OBJECT(msg), kBodyKey, body,
                         [](gpointer b) { delete static_cast<Body*>(b); });
  // The sink is freed by the closure's destroy function when the message goes.
  g_signal_connect_data(msg, "got-chunk", G_CALLBACK(on_chunk), new ChunkSink{options_.max_body},
                        [](gpointer sink, GClosure*) { delete static_cast<ChunkSink*>(sink); },
                        GConnectFlags(0));
}

void GuardedServer::add_cors(SoupServerMessage* msg) const {
  SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
  // The configured origin is echoed exactly, with Vary so caches keep answers per origin.
  soup_message_headers_replace(out, "Access-Control-Allow-Origin", options_.origin.c_str());
  soup_message_headers_replace(out, "Vary", "Origin");
}

void GuardedServer::request(SoupServerMessage* msg, const char* path) {
  Body* body = body_of(msg);
  // Reached only if early never attached a Body, since early refuses everything else before this
  // point.
  if (body == nullptr) return respond(msg, WebResponse::text(500, "The request was not checked."));
  if (body->too_large) return respond(msg, WebResponse::text(413, "The request is too large."));
  if (options_.cross_origin) {
    add_cors(msg);
    // A preflight gets 204 with the allowed method and headers, cacheable for 600 seconds, and
    // never reaches the handler.
    if (std::strcmp(soup_server_message_get_method(msg), "OPTIONS") == 0) {
      SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
      soup_message_headers_replace(out, "Access-Control-Allow-Methods", "POST");
      soup_message_headers_replace(out, "Access-Control-Allow-Headers",
                                   "Content-Type, X-Quillory-Token, X-Quillory-Window, "
                                   "X-Quillory-Args");
      soup_message_headers_replace(out, "Access-Control-Max-Age", "600");
      soup_server_message_set_status(msg, 204, nullptr);
      return;
    }
  }
  // The bytes are moved out, leaving the Body empty until the message is freed.
  handler_(msg, path, std::move(body->bytes));
}

}  // namespace quillory
