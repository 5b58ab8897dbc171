/*
 * Serves the large-payload host commands over a `GuardedServer` that lives on a thread with its
 * own `GMainContext` and loop, so transfers never wait for the window system's loop. The
 * constructor starts the thread and blocks until `serve` reports either the URL or the listen
 * error. The destructor posts a quit to that loop and joins the thread. Requests must be POSTs to
 * "/__ipc/<name>" with a name in `kCarried`. Each is dispatched with its replies posted back to
 * the endpoint's loop.
 */
#include "platform/serve/transfer_endpoint.h"

#include <array>
#include <cstring>
#include <optional>

#include "assets/page_server.h"

namespace quillory {

namespace {

// `carries` scans this list; a command added here becomes reachable through the endpoint.
constexpr std::array<std::string_view, 7> kCarried = {"read_text",      "read_binary",
                                                      "write_text",     "write_binary",
                                                      "drop_tab",       "take_pending_tab",
                                                      "take_event_payload"};

constexpr const char* kIpcPrefix = "/__ipc/";

}  // namespace

bool TransferEndpoint::carries(std::string_view command) {
  for (std::string_view c : kCarried) {
    if (c == command) return true;
  }
  return false;
}

// The initializer order follows the header's declaration order: `context_` must exist before
// `loop_` and `replies_`, which are built on it.
TransferEndpoint::TransferEndpoint(Dispatcher& dispatcher, std::string page_origin,
                                   std::size_t max_body, CommandSeen seen)
    : dispatcher_(dispatcher),
      seen_(std::move(seen)),
      token_(random_token()),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)),
      replies_(std::make_shared<ContextExecutor>(context_)) {
  std::promise<std::string> listening;
  std::future<std::string> address = listening.get_future();
  // The fields are token, cap, origin, origin required, cross-origin replies, and no open paths,
  // so every path needs the token.
  GuardedServer::Options options{token_, max_body, std::move(page_origin), true, true, nullptr};
  // `listening` is captured by reference; this is valid because the constructor waits on the
  // future before it returns.
  thread_ = std::thread([this, options = std::move(options), &listening]() mutable {
    serve(std::move(options), listening);
  });
  try {
    // `get` rethrows any exception passed to `set_exception`; by then `serve` has returned, so
    // joining cannot block.
    url_ = address.get();
  } catch (...) {
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    throw;
  }
}

TransferEndpoint::~TransferEndpoint() {
  // Queued on the endpoint's loop, so it cannot be missed before the loop runs.
  GMainLoop* loop = loop_;
  replies_->post([loop] { g_main_loop_quit(loop); });
  // Joining before releasing ensures `serve` has destroyed the server and popped the context
  // before `context_` is released.
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void TransferEndpoint::serve(GuardedServer::Options options, std::promise<std::string>& listening) {
  // Making `context_` the thread default ties the `SoupServer` created below to this thread's
  // loop.
  g_main_context_push_thread_default(context_);
  {
    // The inner scope destroys the server before the context is popped, on success and failure
    // alike.
    std::optional<GuardedServer> server;
    try {
      server.emplace(std::move(options), [this](SoupServerMessage* msg, const char* path, std::string body) {
        handle(msg, path, std::move(body));
      });
      listening.set_value(server->listen(0));
    } catch (...) {
      listening.set_exception(std::current_exception());
      server.reset();
      g_main_context_pop_thread_default(context_);
      return;
    }
    // This returns only when the destructor's posted quit runs.
    g_main_loop_run(loop_);
  }
  g_main_context_pop_thread_default(context_);
}

void TransferEndpoint::handle(SoupServerMessage* msg, const char* path, std::string body) {
  if (std::strcmp(soup_server_message_get_method(msg), "POST") != 0) {
    return respond(msg, WebResponse::text(405, "Host commands are sent with POST."));
  }
  // A path outside the prefix gives an empty name, which `carries` rejects, so it gets 404.
  std::string name = g_str_has_prefix(path, kIpcPrefix) ? path + std::strlen(kIpcPrefix) : "";
  if (!carries(name)) return respond(msg, WebResponse::text(404, "Not found"));

  SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
  Request request{std::move(body), false, std::nullopt};
  // When the arguments come in this header, the body is left unframed, so it travels as plain
  // bytes.
  if (const char* args = soup_message_headers_get_one(in, "X-Quillory-Args")) {
    auto decoded = percent_decode(args);
    if (!decoded) return respond(msg, WebResponse::text(400, "The arguments of " + name + " are malformed."));
    request.args = std::move(*decoded);
  } else {
    const char* type = soup_message_headers_get_content_type(in, nullptr);
    request.framed = type != nullptr && std::strcmp(type, kFrameContentType) == 0;
  }
  const char* header = soup_message_headers_get_one(in, "X-Quillory-Window");
  std::string window = header != nullptr && *header != '\0' ? header : "main";
  // The callback hears of every accepted command before it is dispatched, including ones that
  // later fail.
  if (seen_) seen_(name, window);

  // The pause and reference keep the message open and alive until the reply callback responds,
  // unpauses and releases it.
  soup_server_message_pause(msg);
  g_object_ref(msg);
  dispatcher_.dispatch(
      name, std::move(request), Call{window},
      [msg](Reply reply) {
        // Checked before `reply` is moved into the response.
        bool text = reply.is_text();
        WebResponse response = reply_response(std::move(reply));
        // The engine passes a text/* body through its text handling piece by
        // piece, several times slower than plain bytes; the page decodes it.
        if (text) response.content_type = kTextReplyType;
        respond(msg, std::move(response));
        soup_server_message_unpause(msg);
        g_object_unref(msg);
      },
      replies_);
}

}  // namespace quillory
