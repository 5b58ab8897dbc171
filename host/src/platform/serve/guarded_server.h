#pragma once

#include <libsoup/soup.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "commands/wire.h"

namespace quillory {

// An HTTP server on 127.0.0.1 only, for pages of the document UI. Before a
// request's body is read, a request from another origin, or one to a
// guarded path without the token, is refused and its connection closed; a
// body is gathered up to a cap. Used on the thread whose default main
// context it was made in (GLib's default loop, or a loop of its own).
class GuardedServer {
 public:
  struct Options {
    std::string token;
    std::size_t max_body = 0;
    // Requests must name this origin; it may also be set once listening.
    std::string origin;
    // A request without an Origin header is refused as well.
    bool origin_required = false;
    // Answers the engine's CORS preflight and lets the origin read replies.
    bool cross_origin = false;
    // Paths served without the token (the embedded pages).
    std::function<bool(const char* path)> open_path;
  };
  // Called with the whole body once it has arrived; the handler answers with
  // `respond`, at once or later (after pausing the message).
  using Handler = std::function<void(SoupServerMessage*, const char* path, std::string body)>;

  GuardedServer(Options options, Handler handler);
  ~GuardedServer();
  GuardedServer(const GuardedServer&) = delete;
  GuardedServer& operator=(const GuardedServer&) = delete;

  // Listens on 127.0.0.1 at `port` (0: any free port); the base URL without
  // a trailing slash ("http://127.0.0.1:N"), or the error text.
  std::string listen(guint port);
  void set_origin(std::string origin) { options_.origin = std::move(origin); }

 private:
  static void on_early(SoupServer*, SoupServerMessage*, const char*, GHashTable*, gpointer);
  static void on_request(SoupServer*, SoupServerMessage*, const char*, GHashTable*, gpointer);
  void early(SoupServerMessage* msg, const char* path);
  void request(SoupServerMessage* msg, const char* path);
  void add_cors(SoupServerMessage* msg) const;

  Options options_;
  Handler handler_;
  SoupServer* server_ = nullptr;
};

// Compares without an early exit, so timing does not reveal a secret.
bool same_secret(const std::string& secret, const char* given);

// Sends the response; its body is handed over without a copy.
void respond(SoupServerMessage* msg, WebResponse response);

// The X-Quillory-Token header, or the "token" query parameter.
std::optional<std::string> request_token(SoupServerMessage* msg);

}  // namespace quillory
