// The document UI and the real host commands over loopback HTTP, for browser
// tests. Listens on 127.0.0.1 only; every command, local asset and test
// control request must carry the token given on the command line, and
// requests from any other origin are refused.
//
// quillory-test-server --port N --token T --config-dir D --data-dir D
//                      [--max-body BYTES] [-- launch args]

#include <libsoup/soup.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/host.h"
#include "app/launch_path.h"
#include "assets/asset_table.h"
#include "assets/page_server.h"
#include "commands/command_table.h"
#include "platform/serve/headless_platform.h"

namespace quillory {

namespace {

struct Server {
  std::size_t max_body = kMaxRequestBytes;
  std::string token;
  std::string origin;
  Dispatcher* dispatcher = nullptr;
  HeadlessPlatform* platform = nullptr;
  Host* host = nullptr;
};

bool same_text(const std::string& a, const char* b) {
  // Compares without an early exit, so timing does not reveal the token.
  if (b == nullptr || a.empty() || std::strlen(b) != a.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

void respond(SoupServerMessage* msg, const WebResponse& r) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  for (const auto& [name, value] : r.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  soup_server_message_set_status(msg, static_cast<guint>(r.status), nullptr);
  soup_server_message_set_response(msg, r.content_type.c_str(), SOUP_MEMORY_COPY,
                                   reinterpret_cast<const char*>(r.body.data()), r.body.size());
}

// The body of a request, gathered here as it arrives rather than by the
// server, so that no more than the cap is ever held.
struct Body {
  std::string bytes;
  bool too_large = false;
};

constexpr const char* kBodyKey = "quillory-body";

Body* body_of(SoupServerMessage* msg) {
  return static_cast<Body*>(g_object_get_data(G_OBJECT(msg), kBodyKey));
}

void on_chunk(SoupServerMessage* msg, GBytes* chunk, gpointer data) {
  auto* s = static_cast<Server*>(data);
  Body* body = body_of(msg);
  if (body == nullptr || body->too_large) return;
  gsize size = 0;
  const char* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  if (body->bytes.size() + size > s->max_body) {
    body->too_large = true;
    std::string().swap(body->bytes);
    return;
  }
  body->bytes.append(bytes, size);
}

// After an early refusal: what the client still sends is read and dropped
// for a short while, so that closing does not reset the connection before
// the client has read the answer.
struct Drain {
  static constexpr std::size_t kMaxBytes = 1 << 20;
  static constexpr guint kMaxMs = 2000;

  GIOStream* stream;
  GCancellable* cancel = g_cancellable_new();
  std::size_t left = kMaxBytes;
  char buffer[16384];

  explicit Drain(GIOStream* s) : stream(s) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kMaxMs,
        [](gpointer c) {
          g_cancellable_cancel(static_cast<GCancellable*>(c));
          return gboolean(G_SOURCE_REMOVE);
        },
        g_object_ref(cancel), g_object_unref);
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
  std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) +
                      "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                      std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
  GIOStream* stream = soup_server_message_steal_connection(msg);  // msg is gone now
  if (stream == nullptr) return;
  g_output_stream_write_all(g_io_stream_get_output_stream(stream), reply.data(), reply.size(),
                            nullptr, nullptr, nullptr);
  if (G_IS_SOCKET_CONNECTION(stream)) {
    g_socket_shutdown(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream)), FALSE, TRUE,
                      nullptr);
  }
  new Drain(stream);
}

bool is_page(const char* path) { return !g_str_has_prefix(path, "/__"); }

std::optional<std::string> token_of(SoupServerMessage* msg) {
  const char* token = soup_message_headers_get_one(soup_server_message_get_request_headers(msg),
                                                   "X-Quillory-Token");
  if (token != nullptr) return token;
  GUri* uri = soup_server_message_get_uri(msg);
  const char* query = uri != nullptr ? g_uri_get_query(uri) : nullptr;
  if (query == nullptr) return std::nullopt;
  GHashTable* form = soup_form_decode(query);
  const char* value = static_cast<const char*>(g_hash_table_lookup(form, "token"));
  std::optional<std::string> found =
      value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  g_hash_table_unref(form);
  return found;
}

// Runs once the headers are in, before any of the body is read: the origin,
// the token and an announced size decide whether the body is read at all.
void early_check(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                 gpointer data) {
  auto* s = static_cast<Server*>(data);
  SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
  const char* origin = soup_message_headers_get_one(in, "Origin");
  if (origin != nullptr && s->origin != origin) {
    return refuse_early(msg, 403, "Requests from other origins are refused.");
  }
  if (!is_page(path)) {
    auto token = token_of(msg);
    if (!same_text(s->token, token ? token->c_str() : nullptr)) {
      return refuse_early(msg, 403, "Missing or wrong token.");
    }
  }
  if (soup_message_headers_get_content_length(in) > static_cast<goffset>(s->max_body)) {
    return refuse_early(msg, 413, "The request is too large.");
  }
  soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
  g_object_set_data_full(G_OBJECT(msg), kBodyKey, new Body,
                         [](gpointer b) { delete static_cast<Body*>(b); });
  g_signal_connect(msg, "got-chunk", G_CALLBACK(on_chunk), s);
}

void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
  auto* s = static_cast<Server*>(data);
  Body* body = body_of(msg);
  if (body == nullptr) return respond(msg, WebResponse::text(500, "The request was not checked."));
  if (body->too_large) return respond(msg, WebResponse::text(413, "The request is too large."));
  SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
  if (is_page(path)) return respond(msg, serve_page(AssetTable::embedded(), path));

  if (g_str_has_prefix(path, "/__asset/")) {
    auto decoded = percent_decode(path + std::strlen("/__asset/"));
    return respond(msg, decoded ? serve_local_asset(*decoded)
                                : WebResponse::text(403, "Asset access is not allowed for this path."));
  }
  if (std::strcmp(soup_server_message_get_method(msg), "POST") != 0) {
    return respond(msg, WebResponse::text(405, "Use POST."));
  }
  const char* window_header = soup_message_headers_get_one(in, "X-Quillory-Window");
  std::string window = window_header != nullptr && *window_header != '\0' ? window_header : "main";
  s->platform->touch_window(window);

  if (g_str_has_prefix(path, "/__ipc/")) {
    soup_server_message_pause(msg);
    g_object_ref(msg);
    const char* type = soup_message_headers_get_content_type(in, nullptr);
    bool framed = type != nullptr && std::strcmp(type, kFrameContentType) == 0;
    s->dispatcher->dispatch(path + std::strlen("/__ipc/"), Request{std::move(body->bytes), framed},
                            Call{window}, [msg](Reply reply) {
                              respond(msg, reply_response(std::move(reply)));
                              soup_server_message_unpause(msg);
                              g_object_unref(msg);
                            });
    return;
  }

  Json json = Json::parse(body->bytes, nullptr, false);
  if (std::strcmp(path, "/__test/emit") == 0 && json.is_object() && json["event"].is_string()) {
    std::optional<std::string> target;
    if (json.contains("target") && json["target"].is_string())
      target = json["target"].get<std::string>();
    s->host->events.emit(json["event"].get<std::string>(), json.value("payload", Json()), target,
                         json.value("keep", false));
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  if (std::strcmp(path, "/__test/second-launch") == 0 && json.is_object()) {
    Handover h{json.value("cwd", std::string()), json.value("argv", std::vector<std::string>{})};
    handle_second_launch(*s->host, h);
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  if (std::strcmp(path, "/__test/dialog-answers") == 0 && json.is_array()) {
    s->platform->queue_dialog_answers(json);
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  if (std::strcmp(path, "/__test/opened") == 0) {
    return respond(msg, reply_response(Reply::value(s->platform->take_opened())));
  }
  if (std::strcmp(path, "/__test/screen") == 0 && json.is_object()) {
    s->platform->set_screen(json);
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  if (std::strcmp(path, "/__test/ghost") == 0) {
    return respond(msg, reply_response(Reply::value(s->platform->ghost())));
  }
  if (std::strcmp(path, "/__test/ready") == 0) {
    return respond(msg, reply_response(Reply::value(s->platform->ready(window))));
  }
  respond(msg, WebResponse::text(404, "Not found"));
}

int usage() {
  std::fprintf(stderr,
               "usage: quillory-test-server --port N --token T --config-dir D --data-dir D "
               "[--max-body BYTES] [-- launch arguments]\n");
  return 2;
}

}  // namespace

int serve_main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  guint port = 0;
  std::size_t max_body = kMaxRequestBytes;
  std::string token, config, data;
  std::vector<std::string> launch{"quillory"};
  for (int i = 1; i < argc; ++i) try {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--port") port = static_cast<guint>(std::stoul(next()));
    else if (a == "--token") token = next();
    else if (a == "--config-dir") config = next();
    else if (a == "--data-dir") data = next();
    else if (a == "--max-body") max_body = std::min<std::size_t>(std::stoull(next()), kMaxRequestBytes);
    else if (a == "--") { launch.insert(launch.end(), argv + i + 1, argv + argc); break; }
    else return usage();
  } catch (const std::exception&) {
    return usage();
  }
  if (token.size() < 16 || config.empty() || data.empty()) return usage();

  HeadlessPlatform platform;
  EventHub events(platform);
  platform.attach(events);
  Host host{Folders{config, data, ""}, {}, platform, events};
  host.states.launch_path.with([&](auto& v) { v = launch_path(launch, current_directory()); });

  MainLoopExecutor main_loop;
  ThreadPool file_worker(1);
  ThreadPool pool(4);
  Dispatcher dispatcher(main_loop, file_worker, pool);
  register_host_commands(dispatcher, host);
  dispatcher.add("event_poll", Lane::Main, [&platform](const Args&, const Call& c) {
    return Reply::value(platform.take_outbox(c.window));
  });

  SoupServer* server = soup_server_new("server-header", "quillory-test-server", nullptr);
  Server state{max_body, token, "", &dispatcher, &platform, &host};
  soup_server_add_early_handler(server, nullptr, early_check, &state, nullptr);
  soup_server_add_handler(server, nullptr, handle, &state, nullptr);
  GError* error = nullptr;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, port);
  g_object_unref(loopback);
  bool listening = soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  if (!listening) {
    std::fprintf(stderr, "quillory-test-server: %s\n", error->message);
    g_clear_error(&error);
    return 1;
  }
  GSList* uris = soup_server_get_uris(server);
  char* uri = g_uri_to_string(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  state.origin = uri;
  if (!state.origin.empty() && state.origin.back() == '/') state.origin.pop_back();
  std::printf("listening %s\n", uri);
  std::fflush(stdout);
  g_free(uri);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}

}  // namespace quillory

int main(int argc, char** argv) { return quillory::serve_main(argc, argv); }
