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
#include "platform/serve/guarded_server.h"
#include "platform/serve/headless_platform.h"

namespace quillory {

namespace {

// Borrowed pointers to objects on `serve_main`'s stack, which stay alive while its main loop runs.
struct Server {
  Dispatcher* dispatcher = nullptr;
  HeadlessPlatform* platform = nullptr;
  Host* host = nullptr;
};

// Any path not starting with "/__" is a page; this also serves as `open_path`, so pages are served
// without the token.
bool is_page(const char* path) { return !g_str_has_prefix(path, "/__"); }

// Routing order matters: pages and local assets come before the POST check, so they answer any
// method.
void handle(Server* s, SoupServerMessage* msg, const char* path, std::string body) {
  SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
  if (is_page(path)) return respond(msg, serve_page(AssetTable::embedded(), path));

  if (g_str_has_prefix(path, "/__asset/")) {
    // A path that does not percent-decode is refused with 403 instead of being looked up.
    auto decoded = percent_decode(path + std::strlen("/__asset/"));
    return respond(msg, decoded ? serve_local_asset(*decoded)
                                : WebResponse::text(403, "Asset access is not allowed for this path."));
  }
  if (std::strcmp(soup_server_message_get_method(msg), "POST") != 0) {
    return respond(msg, WebResponse::text(405, "Use POST."));
  }
  const char* window_header = soup_message_headers_get_one(in, "X-Quillory-Window");
  // An absent or empty header falls back to the "main" window.
  std::string window = window_header != nullptr && *window_header != '\0' ? window_header : "main";
  // The label is made known before any command runs, so the event hub already has the window when
  // a command emits to it.
  s->platform->touch_window(window);

  if (g_str_has_prefix(path, "/__ipc/")) {
    // Pausing keeps the connection open until the reply arrives, and the extra reference keeps
    // `msg` alive until the callback has responded, unpaused and released it.
    soup_server_message_pause(msg);
    g_object_ref(msg);
    const char* type = soup_message_headers_get_content_type(in, nullptr);
    // The body is treated as framed only when the media type equals `kFrameContentType` exactly.
    bool framed = type != nullptr && std::strcmp(type, kFrameContentType) == 0;
    s->dispatcher->dispatch(path + std::strlen("/__ipc/"), Request{std::move(body), framed, std::nullopt},
                            Call{window}, [msg](Reply reply) {
                              respond(msg, reply_response(std::move(reply)));
                              soup_server_message_unpause(msg);
                              g_object_unref(msg);
                            });
    return;
  }

  // Parsing without exceptions yields a discarded value for a malformed body, which fails every
  // shape check below, so such a request falls through to 404.
  Json json = Json::parse(body, nullptr, false);
  if (std::strcmp(path, "/__test/emit") == 0 && json.is_object() && json["event"].is_string()) {
    std::optional<std::string> target;
    if (json.contains("target") && json["target"].is_string())
      target = json["target"].get<std::string>();
    // Payload defaults to null and keep to false when absent.
    s->host->events.emit(json["event"].get<std::string>(), json.value("payload", Json()), target,
                         json.value("keep", false));
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  if (std::strcmp(path, "/__test/second-launch") == 0 && json.is_object()) {
    // A missing cwd or argv becomes an empty string or an empty list.
    Handover h{json.value("cwd", std::string()), json.value("argv", std::vector<std::string>{})};
    handle_second_launch(*s->host, h);
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  if (std::strcmp(path, "/__test/dialog-answers") == 0 && json.is_array()) {
    s->platform->queue_dialog_answers(json);
    return respond(msg, reply_response(Reply::value(nullptr)));
  }
  // This route and the two below ignore the body entirely.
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
    // Reports readiness for the window named in the request header.
    return respond(msg, reply_response(Reply::value(s->platform->ready(window))));
  }
  respond(msg, WebResponse::text(404, "Not found"));
}

int usage() {
  std::fprintf(stderr,
               "usage: quillory-test-server --port N --token T --config-dir D --data-dir D "
               "[--max-body BYTES] [-- launch arguments]\n");
  // Exit status 2 marks a command-line error, distinct from the 1 returned when listening fails.
  return 2;
}

}  // namespace

int serve_main(int argc, char** argv) {
  // With these ignored, a write to a closed socket or past the file size limit fails with an error
  // instead of killing the server.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  guint port = 0;
  // `--max-body` can only lower the cap: 999999999999 becomes `kMaxRequestBytes`.
  std::size_t max_body = kMaxRequestBytes;
  std::string token, config, data;
  std::vector<std::string> launch{"quillory"};
  // A non-numeric port or size makes `stoul`/`stoull` throw, which is reported as a usage error.
  for (int i = 1; i < argc; ++i) try {
    std::string a = argv[i];
    // A flag given last gets "", so "--port" alone throws in `stoul` and "--token" alone fails the
    // length check.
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
  // The token must be at least 16 characters, and both folders are required.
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
  // Pages poll this command to collect the events queued for their window.
  dispatcher.add("event_poll", Lane::Main, [&platform](const Args&, const Call& c) {
    return Reply::value(platform.take_outbox(c.window));
  });

  Server state{&dispatcher, &platform, &host};
  GuardedServer::Options options;
  options.token = token;
  options.max_body = max_body;
  // Pages skip the token check; every "/__" path still needs it.
  options.open_path = is_page;
  GuardedServer server(std::move(options),
                       [&state](SoupServerMessage* msg, const char* path, std::string body) {
                         handle(&state, msg, path, std::move(body));
                       });
  std::string origin;
  try {
    // `listen` reports failure by throwing, so there is no error string to test here.
    origin = server.listen(port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillory-test-server: %s\n", e.what());
    return 1;
  }
  // Pages are served from this origin, and requests from any other are refused.
  server.set_origin(origin);
  // The trailing slash marks the page root; flushing lets a parent reading a pipe see the line at
  // once.
  std::printf("listening %s/\n", origin.c_str());
  std::fflush(stdout);

  // Runs the default context, the one the `GuardedServer` was created on.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}

}  // namespace quillory

int main(int argc, char** argv) { return quillory::serve_main(argc, argv); }
