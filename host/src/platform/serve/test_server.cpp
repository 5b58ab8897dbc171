// The document UI and the real host commands over loopback HTTP, for browser
// tests. Listens on 127.0.0.1 only; every command, local asset and test
// control request must carry the token given on the command line, and
// requests from any other origin are refused.
//
// quillory-test-server --port N --token T --config-dir D --data-dir D
//                      [--max-body BYTES] [-- launch args]

#include <libsoup/soup.h>

#include <csignal>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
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

std::string request_body(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data != nullptr ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

// Refuses oversized bodies before they are read.
void early_check(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
  auto* s = static_cast<Server*>(data);
  goffset length = soup_message_headers_get_content_length(soup_server_message_get_request_headers(msg));
  if (length > static_cast<goffset>(s->max_body)) {
    respond(msg, WebResponse::text(413, "The request is too large."));
  }
}

void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer data) {
  auto* s = static_cast<Server*>(data);
  if (soup_server_message_get_status(msg) == 413) return;
  if (soup_server_message_get_request_body(msg)->length > static_cast<goffset>(s->max_body)) {
    return respond(msg, WebResponse::text(413, "The request is too large."));
  }
  SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
  const char* origin = soup_message_headers_get_one(in, "Origin");
  if (origin != nullptr && s->origin != origin) {
    return respond(msg, WebResponse::text(403, "Requests from other origins are refused."));
  }
  bool is_page = !g_str_has_prefix(path, "/__");
  if (is_page) return respond(msg, serve_page(AssetTable::embedded(), path));

  const char* token = soup_message_headers_get_one(in, "X-Quillory-Token");
  if (token == nullptr && query != nullptr) token = static_cast<const char*>(g_hash_table_lookup(query, "token"));
  if (!same_text(s->token, token)) return respond(msg, WebResponse::text(403, "Missing or wrong token."));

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
    s->dispatcher->dispatch(path + std::strlen("/__ipc/"), Request{request_body(msg), framed}, Call{window},
                            [msg](Reply reply) {
                              respond(msg, reply_response(std::move(reply)));
                              soup_server_message_unpause(msg);
                              g_object_unref(msg);
                            });
    return;
  }

  Json body = Json::parse(request_body(msg), nullptr, false);
  if (std::strcmp(path, "/__test/emit") == 0 && body.is_object() && body["event"].is_string()) {
    std::optional<std::string> target;
    if (body.contains("target") && body["target"].is_string()) target = body["target"].get<std::string>();
    s->host->events.emit(body["event"].get<std::string>(), body.value("payload", Json()), target,
                         body.value("keep", false));
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  if (std::strcmp(path, "/__test/second-launch") == 0 && body.is_object()) {
    Handover h{body.value("cwd", std::string()), body.value("argv", std::vector<std::string>{})};
    handle_second_launch(*s->host, h);
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  if (std::strcmp(path, "/__test/dialog-answers") == 0 && body.is_array()) {
    s->platform->queue_dialog_answers(body);
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  if (std::strcmp(path, "/__test/opened") == 0) {
    return respond(msg, reply_response(Reply::value(s->platform->take_opened())));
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
  Host host{Folders{config, data}, {}, platform, events};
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
